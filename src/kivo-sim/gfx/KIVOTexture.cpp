/*
 * Loads textures from files, images, streams and script values, and keeps what a later rebuild
 * needs. The InitFrom methods purge the old content, store a new source in mPath, mImage or mData,
 * and call LoadCPUSide. OnLoadCPUData then decodes a file source and settles the size, and
 * OnBuildGPUObject hands the pixels to the base class for upload. Where both could apply, a
 * decoded picture comes before PVR bytes.
 */
#include "kivo-sim/gfx/KIVOTexture.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOScriptBytes.h"
#include "kivo-sim/gfx/KIVOMultiTexture.h"
#include "kivo-sim/gfx/KIVOPvrHeader.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/qx_functions.h"

#include <limits>

namespace {

// The whole PVR file at the stream's cursor, or null (nothing kept) when the
// stream holds none or fewer bytes than its header announces.
uint8_t* ReadPvrFile(QXStream& stream, uint32_t& size) {
	KIVOPvrHeader header;
	if (!header.Load(stream) || !header.IsValid()) return nullptr;
	const uint64_t total = header.GetTotalSize();
	const uint32_t length = stream.GetLength();
	// a lying header must not cost a huge allocation before the short read shows
	if (total > std::numeric_limits<uint32_t>::max()) return nullptr;
	// With a length of 1000 and the cursor at 200, a total of 900 is refused because only 800
	// bytes remain. A stream of unknown length skips this test and is caught by the short read
	// below.
	if (length != QXStream::UNKNOWN_LENGTH && total > static_cast<uint64_t>(length) - stream.GetCursor()) return nullptr;
	// Written before the read, so the size means something only when the returned pointer is not
	// null.
	size = static_cast<uint32_t>(total);
	uint8_t* data = static_cast<uint8_t*>(qx_malloc(size));
	if (!data) return nullptr;
	// The buffer takes the header as well as the pixels, which relies on Load having left the
	// cursor at the header's start. On success the caller owns the buffer and frees it with
	// qx_free.
	if (stream.ReadBytes(data, size) != size || !KIVOPvrHeader::GetHeader(data, size, header)) {
		qx_free(data);
		return nullptr;
	}
	return data;
}

} // namespace

KIVOTexture::KIVOTexture() {
	SimpleRTTI<KIVOTextureBase>(this);
}

KIVOTexture::~KIVOTexture() {
	// Must happen here and not only in the base destructor, where virtual calls no longer reach
	// this class and mData would not be freed.
	Purge();
}

KIVOLuaClass* KIVOTexture::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTexture>::Get();
}

void KIVOTexture::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTexture>::Get();
}

void KIVOTexture::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTextureBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"load", _load},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Only the path comes back: a texture made from memory was written with an empty one and loads
// nothing.
void KIVOTexture::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer&) {
	const STLString path = state.ReadStringField(-1, "mPath", "");
	if (!path.empty()) InitFromFile(path.c_str(), DEFAULT_TRANSFORM, nullptr);
}

void KIVOTexture::WriteToSerializer(KIVOLuaState& state, KIVOSerializer&) {
	state.SetField(-1, "mPath", mPath.empty() ? mPath : QXFileTools::GetRelativePath(mPath.c_str()));
}

bool KIVOTexture::IsReloadable() {
	// After its upload a file texture holds neither picture nor bytes, so the path alone keeps it
	// reloadable.
	return !mPath.empty() || mImage.HasBitmap() || mData;
}

void KIVOTexture::FreeData() {
	qx_free(mData);
	mData = nullptr;
	mDataSize = 0;
}

// Drops every source, the path included. The InitFrom methods therefore purge first and set path
// and name afterwards.
void KIVOTexture::OnFreeCPUData() {
	KIVOTextureBase::OnFreeCPUData();
	mPath.clear();
	mDebugName.clear();
	mImage.Clear();
	FreeData();
}

void KIVOTexture::OnBuildGPUObject() {
	if (mImage.HasBitmap()) {
		CreateFromImage(mImage);
	} else if (mData) {
		CreateFromPVR(mData, mDataSize);
	}
	// a file texture keeps no copy once uploaded: it decodes the file again
	if (!mPath.empty()) {
		mImage.Clear();
		FreeData();
	}
}

void KIVOTexture::OnLoadCPUData() {
	if (!mPath.empty()) {
		// mData is overwritten below, so the previous bytes have to go first.
		FreeData();
		mImage.LoadFromFile(mPath.c_str(), mTransform);
		// PVR is the fallback for files that do not decode as a picture.
		if (!mImage.HasBitmap()) {
			QXFileStream file;
			if (file.OpenForRead(mPath.c_str())) mData = ReadPvrFile(file, mDataSize);
		}
	}
	KIVOPvrHeader header;
	if (!mImage.HasBitmap() && mData && KIVOPvrHeader::GetHeader(mData, mDataSize, header)) {
		SetTextureSize(header.mWidth, header.mHeight);
	} else {
		SetTextureSize(mImage.GetWidth(), mImage.GetHeight());
	}
}

void KIVOTexture::InitFromFile(const char* path, uint32_t transform, const char* debugName) {
	Purge();
	if (!path || !KIVOLogMgr::VerifyFileExists(path, nullptr)) return;
	// An absolute path lets later reloads find the file even if the working directory has changed.
	mPath = QXFileTools::GetAbsoluteFilePath(path);
	SetDebugName(debugName ? debugName : mPath.c_str());
	// Has to be set before LoadCPUSide, as OnLoadCPUData decodes with it.
	mTransform = transform;
	LoadCPUSide();
}

void KIVOTexture::InitFromImage(const KIVOImage& image, const char* debugName) {
	Purge();
	if (!image.HasBitmap()) return;
	mImage.Copy(image);
	SetDebugName(debugName);
	LoadCPUSide();
}

void KIVOTexture::InitFromImageRect(const KIVOImage& image, int x, int y, int width, int height, const char* debugName) {
	Purge();
	// The sides are tested while signed: cast to uint32_t, a width of -1 would become 4294967295.
	if (!image.HasBitmap() || width <= 0 || height <= 0) return;
	mImage.InitBlank(static_cast<uint32_t>(width), static_cast<uint32_t>(height), image.GetColorFormat(), image.GetPixelFormat());
	// The pixel at (x, y) lands at (0, 0). For x 32, y 16 and sides of 64, the texture is 64 by 64
	// and starts with the image's pixel (32, 16).
	mImage.CopyBitsFrom(image, x, y, 0, 0, width, height);
	SetDebugName(debugName);
	LoadCPUSide();
}

void KIVOTexture::InitFromStream(QXStream& stream, uint32_t transform, const char* debugName) {
	Purge();
	mImage.LoadFromStream(stream, transform);
	// Relies on the failed picture load leaving the cursor where it was. The transform is not
	// stored, because a memory texture is decoded just this once.
	if (!mImage.HasBitmap()) mData = ReadPvrFile(stream, mDataSize);
	if (!mImage.HasBitmap() && !mData) return;
	SetDebugName(debugName);
	LoadCPUSide();
}

// True means the value was of a kind textures load from, not that the load worked: a path to a
// missing file also returns true. The index must be absolute, since -1 + 1 would address slot 0.
bool KIVOTexture::Init(KIVOLuaState& state, int index) {
	const uint32_t transform = state.ReadValue<uint32_t>(index + 1, DEFAULT_TRANSFORM);
	const char* debugName = state.ReadValue<const char*>(index + 2, nullptr);
	auto nameOr = [debugName](const char* fallback) { return debugName ? debugName : fallback; };

	if (KIVOImage* image = state.GetLuaObject<KIVOImage>(index, false)) {
		InitFromImage(*image, nameOr("(texture from KIVOImage)"));
		return true;
	}
	auto readFrom = [&](uint32_t kind, const char* name) {
		return KIVOScriptBytes::Read(state, index, kind, [&](QXStream& stream) { InitFromStream(stream, transform, name); });
	};
	if (readFrom(KIVOScriptBytes::DATA_BUFFER, nameOr("(texture from KIVODataBuffer)"))) return true;
	if (readFrom(KIVOScriptBytes::STREAM, nameOr("(texture from KIVOStream)"))) return true;
	if (state.HasTypeAt(index, LUA_TSTRING)) {
		const char* path = lua_tostring(state, index);
		InitFromFile(path, transform, path);
		return true;
	}
	return false;
}

KIVOGfxState* KIVOTexture::AffirmFromLua(KIVOLuaState& state, int index, bool* made) {
	if (made) *made = false;
	if (KIVOTextureBase* texture = state.GetLuaObject<KIVOTextureBase>(index, false)) return texture;
	if (KIVOMultiTexture* multiTexture = state.GetLuaObject<KIVOMultiTexture>(index, false)) return multiTexture;
	// A relative index would point at another value once the stack grows.
	index = state.ToAbsoluteIndex(index);
	// the new userdata goes above the transform and debug name Init reads
	if (state.TopIndex() < index + 2) lua_settop(state, index + 2);
	KIVOTexture* texture = KIVOLuaObject::PushNew<KIVOTexture>(state);
	if (texture && texture->Init(state, index)) {
		if (made) *made = true;
		return texture;
	}
	state.Drop(1);
	return nullptr;
}

int KIVOTexture::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTexture* self = KIVOLogMgr::LuaSetup<KIVOTexture>(state, "U");
	if (!self) return 0;
	// A value of no loadable kind leaves the texture as it was, since the purge happens inside the
	// InitFrom methods.
	self->Init(state, 2);
	return 0;
}
