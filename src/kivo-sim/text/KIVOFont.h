#ifndef KIVO_FONT_H
#define KIVO_FONT_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/text/KIVOFontReader.h"
#include "kivo-sim/text/KIVOGlyphCacheBase.h"
#include "kivo-sim/text/KIVOGlyphSet.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>

class KIVOImage;
class KIVOLuaProtectedStep;
class KIVOTexture;

// One font: a glyph set per size, filled lazily. A reader measures and draws
// glyphs, a cache keeps their images; glyphs affirmed for display wait on
// their set's pending list until the next rendering pass.
class KIVOFont : public virtual KIVOLuaObject {
public:
	enum : uint32_t {
		FONT_AUTOLOAD_KERNING = 0x01,
		DEFAULT_FLAGS = FONT_AUTOLOAD_KERNING,
	};

	KIVOFont();
	~KIVOFont() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFont"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	void Load(const char* filename);
	// Glyph sets, glyphs and page textures from a BMFont text descriptor; the
	// font gets a static cache and no reader. Without textures (count 0), each
	// page loads its own file, found beside the descriptor. The pins of the
	// cache and its pages can raise a Lua error: given a step, the reading
	// runs in it, and the caller raises its error once its own frame is
	// clear (KIVOLuaProtectedStep).
	void InitWithBMFont(const char* filename, uint32_t textureCount, KIVOTexture* const* textures,
		KIVOLuaProtectedStep* step = nullptr);
	// The saved image of a cache, cut into the pages of a static cache (made
	// when the font has no cache).
	void SetImage(KIVOImage* image);
	void AffirmGlyph(float size, uint32_t code);
	KIVOGlyphSet& AffirmGlyphSet(float size);
	KIVOGlyphSet* FindGlyphSet(float size);
	void RenderPendingGlyphs();
	void BuildKerning(KIVOGlyph* ready, KIVOGlyph* added);
	void RebuildKerning(KIVOGlyphSet& set);
	void RebuildKerning(float size);
	void RebuildKerning();
	// Null for a glyph without a cache or a page there.
	KIVOTextureBase* GetGlyphTexture(KIVOGlyph& glyph);

	static bool IsControlChar(uint32_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }
	static bool IsSpaceChar(uint32_t c) { return c == ' '; }

	KIVOGlyphCacheBase* GetCache() { return mCache; }
	KIVOFontReader* GetReader() { return mReader; }
	void SetCache(KIVOGlyphCacheBase* cache) { mCache.Set(*this, cache); }
	void SetReader(KIVOFontReader* reader) { mReader.Set(*this, reader); }
	const char* GetFilename() const { return mFilename.c_str(); }
	float GetDefaultSize() const { return mDefaultSize; }
	uint32_t GetFlags() const { return mFlags; }
	void SetFlags(uint32_t flags) { mFlags = flags; }
	void SetDefaultSize(float size) { mDefaultSize = size; }

	static float NativeSize(float points, float dpi) { return points * dpi / 72.0f; }

	STLMap<float, KIVOGlyphSet> mGlyphSets;

private:
	static int _getDefaultSize(lua_State* L);
	static int _getFlags(lua_State* L);
	static int _getFilename(lua_State* L);
	static int _getImage(lua_State* L);
	static int _load(lua_State* L);
	static int _loadFromBMFont(lua_State* L);
	static int _preloadGlyphs(lua_State* L);
	static int _rebuildKerningTables(lua_State* L);
	static int _setCache(lua_State* L);
	static int _setDefaultSize(lua_State* L);
	static int _setFlags(lua_State* L);
	static int _setImage(lua_State* L);
	static int _setReader(lua_State* L);

	// Pairs the reader reports for the glyph against each glyph of the list,
	// appended to the table; false once the table is full.
	bool CollectKerning(KIVOGlyph& glyph, KIVOGlyph* list, KIVOKernVec* table, uint32_t& count);

	STLString mFilename;
	uint32_t mFlags = DEFAULT_FLAGS;
	KIVOLuaSharedPtr<KIVOFontReader> mReader;
	KIVOLuaSharedPtr<KIVOGlyphCacheBase> mCache;
	float mDefaultSize = 0;
};

#endif
