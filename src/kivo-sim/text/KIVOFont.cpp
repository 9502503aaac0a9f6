/*
 * Keeps a font's glyphs in one set per size and fills those sets by two routes. With a reader and
 * a cache of dynamic pages, glyphs are requested first and later kerned and rasterized in one
 * batch by RenderPendingGlyphs. With a BMFont descriptor, the glyphs, kerning and page textures
 * are read straight into a static cache and the reader is dropped. Both routes share the map of
 * sets, the default size and each glyph's kerning table. Reader calls follow a fixed order: open,
 * choose the face size, query, close.
 */
#include "kivo-sim/text/KIVOFont.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/text/KIVOStaticGlyphCache.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/streams/QXUtf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

KIVOFont::KIVOFont() {
	BeginRTTI<KIVOFont>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	EndRTTI();
}

// The reader and cache references need the font as an argument when they change, so they are
// cleared here while the font is still whole.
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
		{"loadFromBMFont", _loadFromBMFont},
		{"preloadGlyphs", _preloadGlyphs},
		{"rebuildKerningTables", _rebuildKerningTables},
		{"setCache", _setCache},
		{"setDefaultSize", _setDefaultSize},
		{"setFlags", _setFlags},
		{"setImage", _setImage},
		{"setReader", _setReader},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// A field missing from the table keeps the value the font already has, because the current value
// is passed as the fallback.
void KIVOFont::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer&) {
	mFilename = state.ReadStringField(-1, "mFilename", mFilename);
	mFlags = state.GetField<uint32_t>(-1, "mFlags", mFlags);
	mDefaultSize = state.GetField<float>(-1, "mDefaultSize", mDefaultSize);
	if (!state.PushFieldOfType(-1, "mGlyphSets", LUA_TTABLE)) return;
	const int walk = state.BeginTableWalk(-1);
	while (state.StepTableWalk(walk)) {
		if (!state.HasTypeAt(-1, LUA_TTABLE)) continue;
		// The walk leaves the size at -2 and its set's table at -1; the set is created if the font
		// has none of that size.
		mGlyphSets[state.ReadValue<float>(-2, 0)].ReadFromSerializer(state);
	}
	state.Drop(1);
}

void KIVOFont::WriteToSerializer(KIVOLuaState& state, KIVOSerializer&) {
	state.SetField(-1, "mFilename", mFilename);
	state.SetField(-1, "mFlags", mFlags);
	state.SetField(-1, "mDefaultSize", mDefaultSize);
	// Three slots are the deepest point of the loop: the table of sets, the size key and that
	// size's own table.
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

// A missing file is named here: the reader opens the file only at the first
// draw, and then knows only the file loaded before, if any.
void KIVOFont::Load(const char* filename) {
	if (!filename || !KIVOLogMgr::VerifyFileExists(filename, nullptr)) return;
	// An absolute path keeps the later open independent of what the working directory is by then.
	mFilename = QXFileTools::GetAbsoluteFilePath(filename);
}

// Without a cache a static one is created, even for a null image. The callback hands it to the
// font during creation, so mCache is set by the next line.
void KIVOFont::SetImage(KIVOImage* image) {
	if (!mCache) KIVOLuaObject::MakeHeld<KIVOStaticGlyphCache>([this](KIVOStaticGlyphCache* cache) { SetCache(cache); });
	if (image) mCache->SetImage(*this, *image);
}

void KIVOFont::AffirmGlyph(float size, uint32_t code) {
	// NaN is no key among the sizes: it compares equal to every one of them
	if (!mCache || !mCache->HasDynamicPages() || std::isnan(size)) return;
	AffirmGlyphSet(size).EditGlyph(code);
}

// The first size affirmed while no default is set becomes the default: affirming 12 and then 24
// leaves it at 12. The negated test also treats a NaN default as unset.
KIVOGlyphSet& KIVOFont::AffirmGlyphSet(float size) {
	KIVOGlyphSet& set = mGlyphSets[size];
	set.mSize = size;
	if (!(mDefaultSize > 0)) mDefaultSize = size;
	return set;
}

// A positive size wants its exact set and otherwise takes the nearest: with sets 12 and 24, a
// request for 20 compares distances 8 and 4 and returns 24. On a tie the first set met stays. Zero
// means the default size, and a negative size goes straight to the nearest search. The result is
// null when there are no sets, or for zero without a default.
KIVOGlyphSet* KIVOFont::FindGlyphSet(float size) {
	if (size > 0) {
		auto found = mGlyphSets.find(size);
		if (found != mGlyphSets.end()) return &found->second;
	} else if (size == 0) {
		// Indexing the map creates an empty set if the default size has none yet.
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

// Moves each set's pending glyphs to its ready list, rasterizing them on the way. Without a reader
// nothing is touched, so the requests stay pending until there is one.
void KIVOFont::RenderPendingGlyphs() {
	if (!mReader) return;
	bool opened = false;
	for (auto& entry : mGlyphSets) {
		KIVOGlyphSet& set = entry.second;
		KIVOGlyph* pending = set.mPending;
		KIVOGlyph* ready = set.mGlyphs;
		// The list is detached before the reader runs; from here on the local pointer is the one
		// way to reach these glyphs until they are relinked below.
		set.mPending = nullptr;
		if (!pending) continue;

		// The reader is opened at the first set that has work, so a call with nothing pending
		// never opens the font.
		if (!opened) {
			mReader->OpenFont(*this);
			opened = true;
		}
		// One reader serves all sizes, so the face size must be chosen before metrics, kerning or
		// pixels are asked for; the bitmap reader, for one, picks its page here.
		mReader->SetFaceSize(set.GetSize());
		mReader->GetFaceMetrics(set);
		// Kerning has to come before the move below: it walks both lists through mNext, which the
		// move rewrites.
		if ((mFlags & FONT_AUTOLOAD_KERNING) && mReader->SupportsKerning()) BuildKerning(ready, pending);

		for (KIVOGlyph* glyph = pending; glyph;) {
			// The successor is saved before mNext is redirected. Each glyph goes to the front, so
			// pending A, B before ready C ends as B, A, C.
			KIVOGlyph* next = glyph->mNext;
			glyph->mNext = set.mGlyphs;
			set.mGlyphs = glyph;
			mReader->RasterizeGlyph(*this, *glyph);
			glyph = next;
		}
	}
	if (opened) mReader->CloseFont();
}

// Adds the glyph's pairs with every glyph of one list, starting at the caller's count so that
// several lists can share a table. Returns false when the table is full with glyphs still to
// check; a glyph that starts no pairs gives true and adds nothing. The caller must have made sure
// there is a reader.
bool KIVOFont::CollectKerning(KIVOGlyph& glyph, KIVOGlyph* list, KIVOKernVec* table, uint32_t& count) {
	if (!mReader->MayStartKernPair(glyph)) return true;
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
	// Passing the current size as keep appends, passing 0 replaces. With 5 kept and 3 collected
	// the table grows to 8 and the new entries take slots 5 to 7.
	glyph.mKernTable.Resize(keep + count);
	for (uint32_t i = 0; i < count; ++i) glyph.mKernTable[keep + i] = table[i];
}

} // namespace

// Queries just the pairs that involve an added glyph: ready before added, then added before ready
// and added before added. With 100 ready and 2 added glyphs that is at most 200 + 200 + 4 queries
// instead of 102 x 102. The lists must still be separate, and the reader must be open at the right
// size.
void KIVOFont::BuildKerning(KIVOGlyph* ready, KIVOGlyph* added) {
	if (!mReader || !mReader->SupportsKerning()) return;
	KIVOKernVec table[KIVOGlyph::MAX_KERN_TABLE_SIZE];

	for (KIVOGlyph* glyph = ready; glyph; glyph = glyph->mNext) {
		if (!mReader->MayStartKernPair(*glyph)) continue;
		uint32_t count = 0;
		for (KIVOGlyph* other = added; other && count < KIVOGlyph::MAX_KERN_TABLE_SIZE; other = other->mNext) {
			// GetKerning gives an entry named after the second glyph when the pair is already
			// known; skipping it keeps the appended entries free of duplicates.
			if (glyph->GetKerning(other->mCode).mName == other->mCode) continue;
			KIVOKernVec kern;
			kern.mName = KIVOGlyph::NO_CODE;
			if (mReader->GetPairKerning(*glyph, *other, kern)) table[count++] = kern;
		}
		// The fixed limit applies to what this build collected, not to the entries the glyph
		// already had.
		if (count) SpliceKernTable(*glyph, glyph->mKernTable.Size(), table, count);
	}

	for (KIVOGlyph* glyph = added; glyph; glyph = glyph->mNext) {
		uint32_t count = 0;
		// The count carries over from the ready list to the added list, and the second list is
		// skipped once the table is full.
		if (CollectKerning(*glyph, ready, table, count)) CollectKerning(*glyph, added, table, count);
		if (count) SpliceKernTable(*glyph, 0, table, count);
	}
}

// Checks each ready glyph against the whole ready list, itself included. The caller opens the
// reader and checks that it supports kerning.
void KIVOFont::RebuildKerning(KIVOGlyphSet& set) {
	if (!mReader) return;
	mReader->SetFaceSize(set.GetSize());
	KIVOKernVec table[KIVOGlyph::MAX_KERN_TABLE_SIZE];
	for (KIVOGlyph* glyph = set.mGlyphs; glyph; glyph = glyph->mNext) {
		uint32_t count = 0;
		CollectKerning(*glyph, set.mGlyphs, table, count);
		// Unlike BuildKerning, this also runs for a count of 0, so that pairs the reader no longer
		// reports disappear.
		SpliceKernTable(*glyph, 0, table, count);
	}
}

// Takes an exact size only, without FindGlyphSet's fallback to the nearest one; a size that has no
// set is ignored before the reader is opened.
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

namespace {

// A descriptor is read up to this many bytes.
constexpr uint32_t BMFONT_MAX_BYTES = 65536;

// One key of a descriptor line, with the value after its "=" ("" without).
struct BMFontToken {
	// Both pointers lead into the descriptor's own buffer, so a token is valid only as long as
	// that text.
	const char* mKey = "";
	const char* mValue = "";
	bool mEndsLine = false;
};

// The cast matters: isalnum is undefined for negative values, which bytes above 127 have where
// char is signed.
bool IsKeyChar(char c) {
	return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The terminator counts as a line end, so a last line without a newline is still completed.
bool IsLineEnd(char c) {
	return c == '\r' || c == '\n' || c == '\0';
}

// Takes the token at the cursor, ending its key and value in place; false at
// the end of the text.
bool NextBMFontToken(char*& cursor, BMFontToken& token) {
	// Separators, line breaks among them, are skipped up to the next key. For "size=32 bold=0" and
	// a newline, the first call gives size and 32, the second gives bold and 0 with mEndsLine set.
	char* c = cursor;
	while (*c && !IsKeyChar(*c)) ++c;
	if (!*c) {
		cursor = c;
		return false;
	}
	token.mKey = c;
	token.mValue = "";
	while (IsKeyChar(*c)) ++c;

	if (*c != '=') {
		// The character is tested before it is overwritten, as the line end would be lost
		// otherwise. At the terminator the cursor stays put, so the next call reports the end of
		// the text.
		token.mEndsLine = IsLineEnd(*c);
		if (*c) *c++ = '\0';
		cursor = c;
		return true;
	}
	*c++ = '\0';
	if (*c == '"') {
		++c;
		token.mValue = c;
		if (c[0] == '"' && c[1] == '"') {
			// three quotes in a row: the value is one quote
			c[1] = '\0';
			c += 2;
		} else {
			while (*c && *c != '\n' && !(*c == '"' && c[-1] != '\\')) ++c;
			// A quote preceded by a backslash does not close the value, and the backslash remains
			// part of it. If the text ends first, neither branch applies and the terminator counts
			// as the line end below.
			if (*c == '"') {
				*c++ = '\0';
			} else if (*c == '\n') {
				// an unclosed quote ends with its line
				if (c > token.mValue && c[-1] == '\r') c[-1] = '\0';
				*c = '\0';
				// The newline has just been overwritten, so the flag is set directly and the
				// cursor moves past it.
				token.mEndsLine = true;
				cursor = c + 1;
				return true;
			}
		}
		// The character after the closing quote is examined but not consumed; the next call skips
		// it as a separator.
		token.mEndsLine = IsLineEnd(*c);
		cursor = c;
		return true;
	}
	// An unquoted value runs to the next whitespace, so a list such as 1,1,1,1 stays one value.
	token.mValue = c;
	while (*c && !std::isspace(static_cast<unsigned char>(*c))) ++c;
	token.mEndsLine = IsLineEnd(*c);
	if (*c) *c++ = '\0';
	cursor = c;
	return true;
}

// The pairs of one descriptor line.
class BMFontLine {
public:
	// Stores the pointers, not the characters, so the descriptor buffer must outlive the line.
	void Add(const BMFontToken& token) { mPairs.push_back({token.mKey, token.mValue}); }
	void Clear() { mPairs.clear(); }

	// A key missing from the line reads as 0 (the last of repeated keys wins).
	const char* Value(const char* key, bool matchCase = false) const {
		for (auto pair = mPairs.rbegin(); pair != mPairs.rend(); ++pair) {
			if ((matchCase ? strcmp(pair->first, key) : strcasecmp(pair->first, key)) == 0) return pair->second;
		}
		return "";
	}
	// A decimal prefix; 32-bit as the files mean it, so -1 is 0xFFFFFFFF unsigned.
	int32_t Integer(const char* key, bool matchCase = false) const {
		return QXSaturate<int32_t>(strtoll(Value(key, matchCase), nullptr, 10));
	}
	uint32_t Unsigned(const char* key, bool matchCase = false) const {
		return static_cast<uint32_t>(Integer(key, matchCase));
	}
	float Number(const char* key) const { return strtof(Value(key), nullptr); }

private:
	std::vector<std::pair<const char*, const char*>> mPairs;
};

// Reads the descriptor's lines into the font.
void ReadBMFont(KIVOFont& font, char* text, const STLString& directory, BMFontLine& line, uint32_t textureCount,
	KIVOTexture* const* textures) {
	// A new static cache replaces whatever cache the font had.
	KIVOStaticGlyphCache* cache =
		KIVOLuaObject::MakeHeld<KIVOStaticGlyphCache>([&font](KIVOStaticGlyphCache* made) { font.SetCache(made); });
	// Without a reader RenderPendingGlyphs returns at once, so the glyphs placed from the
	// descriptor are left alone.
	font.SetReader(nullptr);
	// Set by an "info" line with a positive size. Until then the metrics, "char" lines and
	// "kerning" lines have nowhere to go and are passed over.
	KIVOGlyphSet* set = nullptr;

	// The tags "chars" and "kernings" have no branch below; listing them makes the loop consume
	// their pairs as one line.
	static const char* const tags[] = {"info", "common", "page", "chars", "char", "kernings", "kerning"};
	char* cursor = text;
	BMFontToken token;
	while (NextBMFontToken(cursor, token)) {
		const char* const* tag = std::find_if(std::begin(tags), std::end(tags), [&](const char* name) { return strcmp(name, token.mKey) == 0; });
		if (tag == std::end(tags)) continue;
		const auto is = [tag](const char* name) { return strcmp(*tag, name) == 0; };

		// The whole line is collected before its tag is acted on, so a branch can use continue and
		// the cursor already stands at the next line.
		line.Clear();
		do {
			if (!NextBMFontToken(cursor, token)) break;
			line.Add(token);
		} while (!token.mEndsLine);

		if (is("info")) {
			const float size = line.Number("size");
			if (size > 0) set = &font.AffirmGlyphSet(size);
		} else if (is("common")) {
			if (set) {
				set->SetHeight(line.Number("lineHeight"));
				set->SetAscent(line.Number("base"));
			}
			const int32_t pages = line.Integer("pages");
			if (!cache->ReserveTextures(static_cast<uint32_t>(pages))) {
				KIVOLogReport(nullptr, KIVO_IndexOutOfRange_DDD, pages, 0, static_cast<int>(KIVOStaticGlyphCache::MAX_TEXTURES));
			}
		} else if (is("page")) {
			const uint32_t id = line.Unsigned("id", true);
			// the slots "common" reserved, none without it
			if (id >= cache->GetTextureCount()) continue;
			// A texture from the caller takes precedence over the page's file. With a texture for
			// page 0 and null for page 1, page 0 uses the given one and page 1 is loaded.
			if (id < textureCount && textures[id]) {
				cache->SetTexture(id, textures[id]);
				continue;
			}
			// held by its slot before it loads: holding can raise
			KIVOTexture* texture =
				KIVOLuaObject::MakeHeld<KIVOTexture>([cache, id](KIVOTexture* made) { cache->SetTexture(id, made); });
			// Page files are named relative to the descriptor's directory.
			texture->InitFromFile((directory + line.Value("file", true)).c_str(), KIVOTexture::DEFAULT_TRANSFORM, nullptr);
		} else if (is("char")) {
			if (!set) continue;
			KIVOGlyph& glyph = set->EditPlacedGlyph(line.Unsigned("id"));
			glyph.SetSourceLoc(line.Unsigned("x"), line.Unsigned("y"));
			glyph.SetPageID(line.Unsigned("page"));
			glyph.mWidth = line.Number("width");
			glyph.mHeight = line.Number("height");
			glyph.mAdvanceX = line.Number("xadvance");
			glyph.mBearingX = line.Number("xoffset");
			// The file measures yoffset down from the top of the line, while the bearing is
			// measured up from the baseline: a base of 26 and a yoffset of 6 give 20. The "common"
			// line must therefore come before the glyphs.
			glyph.mBearingY = set->GetAscent() - line.Number("yoffset");
		} else if (is("kerning")) {
			const uint32_t first = line.Unsigned("first");
			const uint32_t second = line.Unsigned("second");
			const float amount = line.Number("amount");
			if (!set || !first || !second || amount == 0) continue;
			KIVOGlyph& glyph = set->EditPlacedGlyph(first);
			// Each line adds one entry, named after the second character so that a lookup by its
			// code can find it.
			const uint32_t count = glyph.mKernTable.Size();
			glyph.mKernTable.Resize(count + 1);
			glyph.mKernTable[count].Init(amount, 0);
			glyph.mKernTable[count].mName = second;
		}
	}
}

} // namespace

// A null name or a file that does not open leaves the font's cache, reader and glyphs as they
// were. With a step the reading runs inside it, otherwise directly.
void KIVOFont::InitWithBMFont(const char* filename, uint32_t textureCount, KIVOTexture* const* textures,
	KIVOLuaProtectedStep* step) {
	QXFileStream file;
	if (!filename || !file.OpenForRead(filename)) return;
	const STLString directory = QXFileTools::StripFileName(QXFileTools::GetAbsoluteFilePath(filename));
	// The extra byte holds the terminator the tokenizer relies on, even when the text fills the
	// whole limit.
	std::vector<char> text(BMFONT_MAX_BYTES + 1, '\0');
	uint32_t length = 0;
	// A read may deliver less than was asked for, so reading goes on until nothing comes or the
	// buffer is full; text beyond the limit is ignored.
	while (length < BMFONT_MAX_BYTES) {
		const uint32_t read = file.ReadBytes(text.data() + length, BMFONT_MAX_BYTES - length);
		if (!read) break;
		length += read;
	}
	file.Close();
	text[length] = '\0';

	// The reading pins the cache and its pages, which can raise a Lua error:
	// all it keeps that needs destruction lives here, outside the step.
	BMFontLine line;
	auto read = [&] {
		ReadBMFont(*this, text.data(), directory, line, textureCount, textures);
		return 0;
	};
	if (step) {
		step->Run(read);
	} else {
		read();
	}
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
	// The image is pushed before it is filled; if filling fails, the function returns no values
	// and the script does not see it.
	KIVOImage* image = KIVOLuaObject::PushNew<KIVOImage>(state);
	return image && self->mCache->FillImage(*image) ? 1 : 0;
}

int KIVOFont::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "US");
	if (!self) return 0;
	self->Load(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOFont::_loadFromBMFont(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "US");
	if (!self) return 0;
	KIVOLuaProtectedStep step(L);
	{
		std::vector<KIVOTexture*> textures;
		if (state.HasTypeAt(3, LUA_TTABLE)) {
			// the array's length, as a 16-bit count
			textures.resize(static_cast<uint16_t>(lua_objlen(state, 3)));
			state.Reserve(1);
			for (size_t i = 0; i < textures.size(); ++i) {
				// Lua arrays start at 1, so page 0 takes entry 1. Dropping each entry right after
				// reading keeps the loop within the one reserved slot.
				lua_rawgeti(state, 3, static_cast<int>(i + 1));
				textures[i] = state.GetLuaObject<KIVOTexture>(-1, false);
				state.Drop(1);
			}
		}
		self->InitWithBMFont(state.ReadValue<const char*>(2, ""), static_cast<uint32_t>(textures.size()), textures.data(),
			&step);
	}
	// This stands outside the block so that the texture vector is already destroyed if a Lua error
	// leaves the function here.
	step.Return();
	return 0;
}

int KIVOFont::_preloadGlyphs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "USN");
	if (!self) return 0;
	size_t length = 0;
	// The explicit length keeps characters after an embedded NUL from being cut off.
	const char* codes = lua_tolstring(state, 2, &length);
	// The bitmap reader's _loadPage converts its size and resolution in the same way, so equal
	// arguments lead to the same key; both look sizes up by exact value.
	const float size = NativeSize(state.ReadValue<float>(3, 0), state.ReadValue<float>(4, 72));
	// the decoder may read a few bytes past a cut-off sequence: pad with NULs
	std::string text(codes ? codes : "", codes ? length : 0);
	text.append(8, '\0');
	for (int index = 0; static_cast<size_t>(index) < length;) {
		self->AffirmGlyph(size, utf8_next_codepoint(text.c_str(), &index));
	}
	// Rasterizing now spares the first draw that work.
	self->RenderPendingGlyphs();
	return 0;
}

int KIVOFont::_rebuildKerningTables(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self || !self->mReader) return 0;
	if (state.HasNumberAt(2)) {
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
	// A result not above zero counts as no default, and the next AffirmGlyphSet call then puts its
	// own size here.
	self->mDefaultSize = NativeSize(state.ReadValue<float>(2, 0), state.ReadValue<float>(3, 72));
	return 0;
}

int KIVOFont::_setFlags(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	// The kerning flag is consulted when pending glyphs are rendered, so a change does not alter
	// tables already built.
	self->mFlags = state.ReadValue<uint32_t>(2, DEFAULT_FLAGS);
	return 0;
}

int KIVOFont::_setImage(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "UU");
	if (!self) return 0;
	self->SetImage(state.GetLuaObject<KIVOImage>(2, true));
	return 0;
}

int KIVOFont::_setReader(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFont* self = KIVOLogMgr::LuaSetup<KIVOFont>(state, "U");
	if (!self) return 0;
	self->SetReader(state.GetLuaObject<KIVOFontReader>(2, true));
	return 0;
}
