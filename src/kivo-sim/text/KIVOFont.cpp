#include "kivo-sim/text/KIVOFont.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "qx-util/QXFileTools.h"
#include "qx-util/QXUtf8.h"

#include <cmath>
#include <string>

KIVOFont::KIVOFont() {
	BeginRTTI<KIVOFont>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	EndRTTI();
}

KIVOFont::~KIVOFont() {
	mReader.Set(*this, nullptr);
	mCache.Set(*this, nullptr);
}

KIVOLuaClass* KIVOFont::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFont>::Get();
}

void KIVOFont::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFont>::Get();
}

void KIVOFont::FillClassTable(KIVOLuaState& state) {
	KIVOLuaObject::FillClassTable(state);
	state.SetField(-1, "DEFAULT_FLAGS", static_cast<uint32_t>(DEFAULT_FLAGS));
	state.SetField(-1, "FONT_AUTOLOAD_KERNING", static_cast<uint32_t>(FONT_AUTOLOAD_KERNING));
}

void KIVOFont::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getDefaultSize", _getDefaultSize},
		{"getFlags", _getFlags},
		{"getFilename", _getFilename},
		{"getImage", _getImage},
		{"load", _load},
		{"preloadGlyphs", _preloadGlyphs},
		{"rebuildKerningTables", _rebuildKerningTables},
		{"setCache", _setCache},
		{"setDefaultSize", _setDefaultSize},
		{"setFlags", _setFlags},
		{"setReader", _setReader},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOFont::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer&) {
	mFilename = state.ReadStringField(-1, "mFilename", mFilename);
	mFlags = state.GetField<uint32_t>(-1, "mFlags", mFlags);
	mDefaultSize = state.GetField<float>(-1, "mDefaultSize", mDefaultSize);
	if (!state.PushFieldOfType(-1, "mGlyphSets", LUA_TTABLE)) return;
	const int walk = state.BeginTableWalk(-1);
	while (state.StepTableWalk(walk)) {
		if (!state.HasTypeAt(-1, LUA_TTABLE)) continue;
		mGlyphSets[state.ReadValue<float>(-2, 0)].ReadFromSerializer(state);
	}
	state.Drop(1);
}

void KIVOFont::WriteToSerializer(KIVOLuaState& state, KIVOSerializer&) {
	state.SetField(-1, "mFilename", mFilename);
	state.SetField(-1, "mFlags", mFlags);
	state.SetField(-1, "mDefaultSize", mDefaultSize);
	state.Reserve(3);
	lua_newtable(state);
	for (const auto& entry : mGlyphSets) {
		state.Push(entry.first);
		lua_newtable(state);
		entry.second.WriteToSerializer(state);
		lua_rawset(state, -3);
	}
	lua_setfield(state, -2, "mGlyphSets");
}

void KIVOFont::Load(const char* filename) {
	if (!filename || !QXFileTools::CheckFileExists(filename)) return;
	mFilename = QXFileTools::GetAbsoluteFilePath(filename);
}

void KIVOFont::AffirmGlyph(float size, uint32_t code) {
	// NaN is no key among the sizes: it compares equal to every one of them
	if (!mCache || !mCache->HasDynamicPages() || std::isnan(size)) return;
	AffirmGlyphSet(size).EditGlyph(code);
}

KIVOGlyphSet& KIVOFont::AffirmGlyphSet(float size) {
	KIVOGlyphSet& set = mGlyphSets[size];
	set.mSize = size;
	if (!(mDefaultSize > 0)) mDefaultSize = size;
	return set;
}

KIVOGlyphSet* KIVOFont::FindGlyphSet(float size) {
	if (size > 0) {
		auto found = mGlyphSets.find(size);
		if (found != mGlyphSets.end()) return &found->second;
	} else if (size == 0) {
		return mDefaultSize > 0 ? &mGlyphSets[mDefaultSize] : nullptr;
	}
	KIVOGlyphSet* nearest = nullptr;
	float nearestDistance = 0;
	for (auto& entry : mGlyphSets) {
		const float distance = std::fabs(entry.first - size);
		if (!nearest || distance < nearestDistance) {
			nearest = &entry.second;
			nearestDistance = distance;
		}
	}
	return nearest;
}

void KIVOFont::RenderPendingGlyphs() {
	if (!mReader) return;
	bool opened = false;
	for (auto& entry : mGlyphSets) {
		KIVOGlyphSet& set = entry.second;
		KIVOGlyph* pending = set.mPending;
		KIVOGlyph* ready = set.mGlyphs;
		set.mPending = nullptr;
		if (!pending) continue;

		if (!opened) {
			mReader->OpenFont(*this);
			opened = true;
		}
		mReader->SetFaceSize(set.GetSize());
		mReader->GetFaceMetrics(set);
		if ((mFlags & FONT_AUTOLOAD_KERNING) && mReader->SupportsKerning()) BuildKerning(ready, pending);

		for (KIVOGlyph* glyph = pending; glyph;) {
			KIVOGlyph* next = glyph->mNext;
			glyph->mNext = set.mGlyphs;
			set.mGlyphs = glyph;
			mReader->RasterizeGlyph(*this, *glyph);
			glyph = next;
		}
	}
	if (opened) mReader->CloseFont();
}

bool KIVOFont::CollectKerning(KIVOGlyph& glyph, KIVOGlyph* list, KIVOKernVec* table, uint32_t& count) {
	for (KIVOGlyph* other = list; other; other = other->mNext) {
		// the table is fixed: further pairs of this build are dropped, the first found kept
		if (count >= KIVOGlyph::MAX_KERN_TABLE_SIZE) return false;
		KIVOKernVec kern;
		kern.mName = KIVOGlyph::NO_CODE;
		if (mReader->GetPairKerning(glyph, *other, kern)) table[count++] = kern;
	}
	return true;
}

namespace {

// The glyph's table becomes its first keep entries followed by the collected ones.
void SpliceKernTable(KIVOGlyph& glyph, uint32_t keep, const KIVOKernVec* table, uint32_t count) {
	glyph.mKernTable.Resize(keep + count);
	for (uint32_t i = 0; i < count; ++i) glyph.mKernTable[keep + i] = table[i];
}

} // namespace

void KIVOFont::BuildKerning(KIVOGlyph* ready, KIVOGlyph* added) {
	if (!mReader || !mReader->SupportsKerning()) return;
	KIVOKernVec table[KIVOGlyph::MAX_KERN_TABLE_SIZE];

	for (KIVOGlyph* glyph = ready; glyph; glyph = glyph->mNext) {
		uint32_t count = 0;
		for (KIVOGlyph* other = added; other && count < KIVOGlyph::MAX_KERN_TABLE_SIZE; other = other->mNext) {
			if (glyph->GetKerning(other->mCode).mName == other->mCode) continue;
			KIVOKernVec kern;
			kern.mName = KIVOGlyph::NO_CODE;
			if (mReader->GetPairKerning(*glyph, *other, kern)) table[count++] = kern;
		}
		if (count) SpliceKernTable(*glyph, glyph->mKernTable.Size(), table, count);
	}

	for (KIVOGlyph* glyph = added; glyph; glyph = glyph->mNext) {
		uint32_t count = 0;
		if (CollectKerning(*glyph, ready, table, count)) CollectKerning(*glyph, added, table, count);
		if (count) SpliceKernTable(*glyph, 0, table, count);
	}
}

void KIVOFont::RebuildKerning(KIVOGlyphSet& set) {
	if (!mReader) return;
	mReader->SetFaceSize(set.GetSize());
	KIVOKernVec table[KIVOGlyph::MAX_KERN_TABLE_SIZE];
	for (KIVOGlyph* glyph = set.mGlyphs; glyph; glyph = glyph->mNext) {
		uint32_t count = 0;
		CollectKerning(*glyph, set.mGlyphs, table, count);
		SpliceKernTable(*glyph, 0, table, count);
	}
}

void KIVOFont::RebuildKerning(float size) {
	if (!mReader) return;
	auto found = mGlyphSets.find(size);
	if (found == mGlyphSets.end()) return;
	mReader->OpenFont(*this);
	if (mReader->SupportsKerning()) RebuildKerning(found->second);
	mReader->CloseFont();
}

void KIVOFont::RebuildKerning() {
	if (!mReader || mGlyphSets.empty()) return;
	mReader->OpenFont(*this);
	if (mReader->SupportsKerning()) {
		for (auto& entry : mGlyphSets) RebuildKerning(entry.second);
	}
	mReader->CloseFont();
}

KIVOTextureBase* KIVOFont::GetGlyphTexture(KIVOGlyph& glyph) {
	return mCache ? mCache->GetGlyphTexture(glyph) : nullptr;
}

int KIVOFont::_getDefaultSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	state.Push(self->mDefaultSize);
	return 1;
}

int KIVOFont::_getFlags(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	state.Push(self->mFlags);
	return 1;
}

int KIVOFont::_getFilename(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	state.Push(self->mFilename.c_str());
	return 1;
}

int KIVOFont::_getImage(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self || !self->mCache) return 0;
	KIVOImage* image = self->mCache->GetImage();
	if (!image) return 0;
	if (!image->PushToLua(state)) {
		delete image;
		return 0;
	}
	return 1;
}

int KIVOFont::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "US");
	if (!self) return 0;
	self->Load(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOFont::_preloadGlyphs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "USN");
	if (!self) return 0;
	size_t length = 0;
	const char* codes = lua_tolstring(state, 2, &length);
	const float size = NativeSize(state.ReadValue<float>(3, 0), state.ReadValue<float>(4, 72));
	// the decoder may read a few bytes past a cut-off sequence: pad with NULs
	std::string text(codes ? codes : "", codes ? length : 0);
	text.append(8, '\0');
	for (int index = 0; static_cast<size_t>(index) < length;) {
		self->AffirmGlyph(size, utf8_next_codepoint(text.c_str(), &index));
	}
	self->RenderPendingGlyphs();
	return 0;
}

int KIVOFont::_rebuildKerningTables(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self || !self->mReader) return 0;
	if (state.HasTypeAt(2, LUA_TNUMBER)) {
		self->RebuildKerning(NativeSize(state.ReadValue<float>(2, 0), state.ReadValue<float>(3, 72)));
	} else {
		self->RebuildKerning();
	}
	return 0;
}

int KIVOFont::_setCache(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	self->SetCache(state.GetLuaObject<KIVOGlyphCacheBase>(2, true));
	return 0;
}

int KIVOFont::_setDefaultSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	self->mDefaultSize = NativeSize(state.ReadValue<float>(2, 0), state.ReadValue<float>(3, 72));
	return 0;
}

int KIVOFont::_setFlags(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	self->mFlags = state.ReadValue<uint32_t>(2, DEFAULT_FLAGS);
	return 0;
}

int KIVOFont::_setReader(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	self->SetReader(state.GetLuaObject<KIVOFontReader>(2, true));
	return 0;
}
