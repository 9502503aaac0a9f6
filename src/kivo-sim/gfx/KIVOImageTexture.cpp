/*
 * Ties an editable image to a GL texture through a dirty status and one region. Marking records
 * what changed and requests an upload; the build step later sends either the whole image or just
 * the marked rectangle and resets the status to clean. Until that happens HasGPUObject answers
 * false, even if a GL texture exists.
 */
#include "kivo-sim/gfx/KIVOImageTexture.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOImageTexture::KIVOImageTexture() {
	BeginRTTI<KIVOImageTexture>(this);
	ExtendRTTI<KIVOTextureBase>(this);
	ExtendRTTI<KIVOImage>(this);
	EndRTTI();
}

KIVOImageTexture::~KIVOImageTexture() {
	// Runs here because virtual calls made from a base destructor would no longer reach this
	// class's overrides.
	Purge();
}

KIVOLuaClass* KIVOImageTexture::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOImageTexture>::Get();
}

void KIVOImageTexture::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOImageTexture>::Get();
}

void KIVOImageTexture::FillClassTable(KIVOLuaState& state) {
	KIVOTextureBase::FillClassTable(state);
	KIVOImage::FillClassTable(state);
}

void KIVOImageTexture::FillInterfaceTable(KIVOLuaState& state) {
	// the image's getSize comes second and wins: the size is the image's
	KIVOTextureBase::FillInterfaceTable(state);
	KIVOImage::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"invalidate", _invalidate},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOImageTexture::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	KIVOTextureBase::ReadFromSerializer(state, deserializer);
}

void KIVOImageTexture::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	KIVOTextureBase::WriteToSerializer(state, serializer);
}

void KIVOImageTexture::OnFreeCPUData() {
	KIVOImage::Clear();
	KIVOTextureBase::OnFreeCPUData();
}

void KIVOImageTexture::OnBuildGPUObject() {
	if (!HasBitmap()) return;
	// A new texture has no earlier pixels to keep, so the marked region is ignored and the image
	// goes up as a whole.
	if (!mGLTexID) {
		CreateFromImage(*this);
	} else if (mStatus != STATUS_CLEAN) {
		QXMetaRect<int> rect = mRegion;
		if (mStatus == STATUS_WHOLE) rect.Init(0, 0, static_cast<int>(GetWidth()), static_cast<int>(GetHeight()));
		UpdateFromImage(*this, rect);
	}
	mStatus = STATUS_CLEAN;
}

void KIVOImageTexture::RequestUpload() {
	// A ready texture keeps its GL texture and takes the new pixels in
	// place at the next bind; only the region goes when a region is marked.
	if (GetState() == STATE_READY) {
		ScheduleRebuild();
	} else {
		LoadCPUSide();
	}
}

void KIVOImageTexture::MarkDirty() {
	mStatus = STATUS_WHOLE;
	RequestUpload();
}

void KIVOImageTexture::MarkDirty(QXMetaRect<int> rect) {
	// A pending whole upload already covers the rectangle; switching to a region here would lose
	// the other changes.
	if (mStatus == STATUS_WHOLE) return;
	rect.Bless();
	QXMetaRect<int> bounds;
	bounds.Init(0, 0, static_cast<int>(GetWidth()), static_cast<int>(GetHeight()));
	bounds.Clip(rect);
	// After a clean build mRegion is stale, so the first mark replaces it and later ones extend
	// it: (0,0)-(4,4) followed by (10,10)-(12,12) gives (0,0)-(12,12).
	if (mStatus == STATUS_CLEAN) {
		mRegion = rect;
	} else {
		mRegion.Grow(rect);
	}
	mStatus = STATUS_REGION;
	RequestUpload();
}

int KIVOImageTexture::_invalidate(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImageTexture* self = KIVOLogMgr::LuaSetup<KIVOImageTexture>(state, "U");
	if (!self) return 0;
	if (state.TopIndex() == 1) {
		self->MarkDirty();
		return 0;
	}
	// Omitted coordinates read as 0, so a script passing just 8, 8 marks (0,0)-(8,8) once
	// MarkDirty has ordered the corners.
	QXMetaRect<int> rect;
	rect.Init(state.ReadValue<int32_t>(2, 0), state.ReadValue<int32_t>(3, 0), state.ReadValue<int32_t>(4, 0), state.ReadValue<int32_t>(5, 0));
	self->MarkDirty(rect);
	return 0;
}
