// A rendering pass that fills a fresh dynamic glyph cache with new glyphs
// (a new font and cache over one FreeType reader, as a game keeps one per
// face; the kerning of every pair built as the font builds it) against a
// bare FreeType loop that opens the same face and renders the same glyphs
// into an A8 atlas.

#include "BareGlyphAtlas.h"
#include "SimBenchState.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyphCache.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kPixels = 16;

void AppendUtf8(std::string& text, uint32_t code) {
	if (code < 0x80) {
		text += static_cast<char>(code);
	} else if (code < 0x800) {
		text += static_cast<char>(0xC0 | (code >> 6));
		text += static_cast<char>(0x80 | (code & 0x3F));
	} else {
		text += static_cast<char>(0xE0 | (code >> 12));
		text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
		text += static_cast<char>(0x80 | (code & 0x3F));
	}
}

// The first count characters from '!' up that the face has a glyph for.
std::vector<uint32_t> FaceCodes(size_t count) {
	FT_Library library;
	FT_Face face;
	FT_Init_FreeType(&library);
	if (FT_New_Face(library, kFace, 0, &face) != 0) {
		fprintf(stderr, "no face at %s\n", kFace);
		abort();
	}
	std::vector<uint32_t> codes;
	for (uint32_t code = '!'; codes.size() < count && code < 0x10000; ++code) {
		if (FT_Get_Char_Index(face, code)) codes.push_back(code);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	return codes;
}

void BM_GlyphCacheFill(benchmark::State& state) {
	const std::vector<uint32_t> codes = FaceCodes(static_cast<size_t>(state.range(0)));
	std::string text;
	for (uint32_t code : codes) AppendUtf8(text, code);
	lua_State* L = SimBenchState();
	lua_pushlstring(L, text.data(), text.size());
	lua_setglobal(L, "benchCodes");
	RunSimLua("benchReader = KIVOFreeTypeFontReader.new()");
	const std::string fill = std::string("local font = KIVOFont.new() font:load('") + kFace + "')\n"
		"font:setReader(benchReader) font:setCache(KIVOGlyphCache.new())\n"
		"font:preloadGlyphs(benchCodes, " + std::to_string(kPixels) + ") benchFont = font";
	for (auto _ : state) {
		state.PauseTiming();
		RunSimLua("benchFont = nil collectgarbage()");
		state.ResumeTiming();
		RunSimLua(fill);
	}
	// every glyph has its cell: the pass did the whole work
	KIVOScopedLuaState scoped = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(scoped, "benchFont");
	KIVOFont* font = scoped.GetLuaObject<KIVOFont>(-1, false);
	KIVOGlyphSet* set = font ? font->FindGlyphSet(kPixels) : nullptr;
	if (!set || set->GetGlyph(codes.back()).GetPageID() == KIVOGlyph::NO_PAGE) {
		fprintf(stderr, "the glyphs were not placed\n");
		abort();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// FreeType opening the face and rendering each glyph into an A8 atlas.
void BM_GlyphCacheFillBare(benchmark::State& state) {
	const std::vector<uint32_t> codes = FaceCodes(static_cast<size_t>(state.range(0)));
	BareGlyphAtlas atlas;
	for (auto _ : state) {
		FT_Library library;
		FT_Face face;
		FT_Init_FreeType(&library);
		FT_New_Face(library, kFace, 0, &face);
		FT_Set_Char_Size(face, 0, kPixels * 64, 72, 72);
		atlas.Restart();
		for (uint32_t code : codes) {
			FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_BITMAP);
			FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
			atlas.Blit(face->glyph->bitmap);
		}
		FT_Done_Face(face);
		FT_Done_FreeType(library);
		benchmark::DoNotOptimize(atlas.Pixels());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_GlyphCacheFill)->Arg(50)->Arg(450)->Arg(900)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
BENCHMARK(BM_GlyphCacheFillBare)->Arg(50)->Arg(450)->Arg(900)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
