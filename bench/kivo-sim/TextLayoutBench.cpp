// A paragraph laid out by a text box against a plain loop over
// FreeType that renders, measures, kerns and wraps the same runs by the same
// rule. Cold: new font, reader and cache against rendering every distinct
// glyph once into an A8 atlas; warm: laying out again against placing only.

#include "BareGlyphAtlas.h"
#include "SimBenchState.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOTextBox.h"
#include "qx-util/streams/QXUtf8.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both sides load this one file, so glyph metrics and kerning pairs come from the same font
// tables.
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// These sizes and the frame width are written again as 16, 28 and 640 in the scripts of MakeFont
// and EngineLayout; a change here must be made there too, or CheckSamePositions aborts.
const float kBodySize = 16;
const float kTitleSize = 28;
const float kFrameWidth = 640;

// One run of the paragraph: its bytes and its size.
struct Run {
	// Byte offsets into mText, from mBase up to but not including mTop.
	int32_t mBase;
	int32_t mTop;
	float mSize;
};

// The text carries the style tags for the text box; the runs cover only the bytes between tags, so
// the bare loop needs no tag parser.
struct Paragraph {
	std::string mText;
	std::vector<Run> mRuns;
};

// Seeded words; every 20th word in the 28 px style, every 50th in a colour
// tag; cut once the visible characters reach the count.
Paragraph MakeParagraph(size_t characters) {
	// The fixed seed makes every call with the same count return the same text, which
	// CheckSamePositions relies on.
	std::mt19937 random(12345);
	std::uniform_int_distribution<int> length(2, 9), letter('a', 'z');
	Paragraph paragraph;
	size_t visible = 0;
	int32_t runStart = 0;
	float runSize = kBodySize;
	// Drops empty runs, such as the one left after the closing tag when the text ends in a styled
	// word.
	auto closeRun = [&](int32_t top) {
		if (top > runStart) paragraph.mRuns.push_back(Run {runStart, top, runSize});
	};
	for (int word = 1; visible < characters; ++word) {
		const bool title = word % 20 == 0;
		// Word 100 is a multiple of both 20 and 50 and becomes a title, so colour tags fall on
		// words 50, 150, 250 and so on.
		const bool color = !title && word % 50 == 0;
		std::string letters;
		// The last word is cut to fit: with 997 of 1000 characters placed and a length of 5 drawn,
		// three letters are added.
		for (int i = length(random); i > 0 && visible + letters.size() < characters; --i) letters += static_cast<char>(letter(random));
		if (title || color) {
			// A colour tag keeps the size but still splits the run, because its bytes must stay
			// out of the runs.
			closeRun(static_cast<int32_t>(paragraph.mText.size()));
			paragraph.mText += title ? "<title>" : "<c:f80>";
			runStart = static_cast<int32_t>(paragraph.mText.size());
			runSize = title ? kTitleSize : kBodySize;
			paragraph.mText += letters;
			closeRun(static_cast<int32_t>(paragraph.mText.size()));
			paragraph.mText += "</>";
			runStart = static_cast<int32_t>(paragraph.mText.size());
			runSize = kBodySize;
		} else {
			paragraph.mText += letters;
		}
		visible += letters.size();
		// The space counts as a visible character and falls in the following body-size run, even
		// after a title.
		if (visible < characters) {
			paragraph.mText += ' ';
			++visible;
		}
	}
	closeRun(static_cast<int32_t>(paragraph.mText.size()));
	return paragraph;
}

template <typename T>
T* Global(const char* name) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, name);
	return state.GetLuaObject<T>(-1, false);
}

// A new font, reader and cache, and the two styles over it.
void MakeFont() {
	// Each call assigns the same script globals anew, so the earlier font, reader and cache become
	// garbage once nothing else refers to them. It must run before an EngineLayout is made, which
	// uses benchBody and benchTitle.
	RunSimLua(std::string("benchFont = KIVOFont.new() benchFont:load('") + kFace + "')\n"
		   "benchFont:setReader(KIVOFreeTypeFontReader.new()) benchFont:setCache(KIVOGlyphCache.new())\n"
		   "benchBody = KIVOTextStyle.new() benchBody:setFont(benchFont) benchBody:setSize(16)\n"
		   "benchTitle = KIVOTextStyle.new() benchTitle:setFont(benchFont) benchTitle:setSize(28)");
}

// A new text box over the current font, laid out without a step.
class EngineLayout {
public:
	EngineLayout() {
		// The height of 1e9 leaves the wrapping to the width alone, as in BareFont::Place, which
		// has no lower bound.
		RunSimLua("benchBox = KIVOTextBox.new() benchBox:setStyle(benchBody) benchBox:setStyle('title', benchTitle)\n"
			   "benchBox:setRect(0, 0, 640, 1e9)");
		mBox = Global<KIVOTextBox>("benchBox");
	}

	void SetText(const std::string& text) { mBox->SetText(text.c_str()); }
	void Layout() {
		mBox->ScheduleLayout();
		mBox->RebuildLayout();
	}
	// Gives x and y in turn for each sprite, the same form Place fills, so the two vectors compare
	// directly.
	std::vector<float> Positions() {
		std::vector<float> positions;
		auto& sprites = mBox->GetSprites();
		for (uint32_t i = 0; i < sprites.GetTop(); ++i) {
			positions.push_back(sprites[i].mX);
			positions.push_back(sprites[i].mY);
		}
		return positions;
	}
	uint32_t SpriteCount() { return mBox->GetSprites().GetTop(); }

private:
	// Borrowed: the script global benchBox refers to the object, and the next EngineLayout assigns
	// that global to a new box.
	KIVOTextBox* mBox;
};

// --- the bare reference

float Pixels(FT_Pos value) {
	// FreeType's 26.6 fixed point has 64 units to a pixel; the shift rounds down, so 100 gives 1
	// and -10 gives -1.
	return static_cast<float>(value >> 6);
}

struct BareGlyph {
	FT_UInt mIndex;
	float mWidth, mAdvance, mBearingX;
};

struct BareSize {
	FT_Size mSize;
	float mAscent, mHeight;
	// Keyed by code point. Map nodes do not move on insertion, so Place can hold a pointer to the
	// previous glyph.
	std::map<uint32_t, BareGlyph> mGlyphs;
};

// A face with a size object per style size, every distinct glyph of the
// paragraph rendered once into a 1024-wide A8 atlas.
class BareFont {
public:
	explicit BareFont(const Paragraph& paragraph) {
		FT_Init_FreeType(&mLibrary);
		FT_New_Face(mLibrary, kFace, 0, &mFace);
		for (const Run& run : paragraph.mRuns) {
			BareSize& size = SizeFor(run.mSize);
			// The decoder moves idx past the character it reads, which is why the loop header has
			// no step and the skip below cannot stall.
			for (int32_t idx = run.mBase; idx < run.mTop;) {
				const uint32_t code = utf8_next_codepoint(paragraph.mText.c_str(), &idx);
				if (size.mGlyphs.count(code)) continue;
				// SizeFor activates a size only when it creates it, so after a switch back to a
				// known size the face would still be at the other one.
				FT_Activate_Size(size.mSize);
				const FT_UInt index = FT_Get_Char_Index(mFace, code);
				FT_Load_Glyph(mFace, index, FT_LOAD_NO_BITMAP);
				// Renders into the face's single glyph slot, which the next load overwrites; the
				// bitmap and metrics must be taken before then.
				FT_Render_Glyph(mFace->glyph, FT_RENDER_MODE_NORMAL);
				mAtlas.Blit(mFace->glyph->bitmap);
				const FT_Glyph_Metrics& metrics = mFace->glyph->metrics;
				size.mGlyphs[code] = BareGlyph {index, Pixels(metrics.width), Pixels(metrics.horiAdvance), Pixels(metrics.horiBearingX)};
			}
		}
	}
	~BareFont() {
		// The face goes before its library and takes the FT_Size objects made by SizeFor with it,
		// so those need no release of their own.
		FT_Done_Face(mFace);
		FT_Done_FreeType(mLibrary);
	}

	BareSize& SizeFor(float pixels) {
		auto found = mSizes.find(pixels);
		if (found != mSizes.end()) return found->second;
		BareSize& size = mSizes[pixels];
		FT_New_Size(mFace, &size.mSize);
		FT_Activate_Size(size.mSize);
		// At 72 dpi a point is a pixel: 16 becomes 1024 units, an em of 16 pixels. The metrics
		// below are scaled by this call and must be read after it.
		FT_Set_Char_Size(mFace, 0, static_cast<FT_F26Dot6>(pixels * 64), 72, 72);
		size.mAscent = Pixels(mFace->size->metrics.ascender);
		size.mHeight = Pixels(mFace->size->metrics.height);
		return size;
	}

	// Sprites placed as the layout places them: words wrap whole at the
	// frame's width, lines start on whole units, sprites sit on baselines.
	void Place(const Paragraph& paragraph, std::vector<float>& positions) {
		positions.clear();
		const char* text = paragraph.mText.c_str();
		float penX = 0, penY = 0;
		float lineTop = 0, lineBottom = 0, lineAscent = 0;
		size_t lineStart = 0, lineCount = 0;
		size_t tokenStart = 0, tokenCount = 0;
		float tokenXMin = 0, tokenXMax = 0, tokenTop = 0, tokenBottom = 0, tokenAscent = 0;
		const BareGlyph* previous = nullptr;
		BareSize* previousSize = nullptr;

		// Joins the pending word to the line. The line takes the largest bottom and ascent among
		// its words, so a 28 px title lowers the baseline for the 16 px words beside it.
		auto acceptToken = [&] {
			if (tokenCount) {
				if (!lineCount) lineStart = tokenStart;
				if (tokenBottom > lineBottom) lineBottom = tokenBottom;
				if (tokenAscent > lineAscent) lineAscent = tokenAscent;
				lineCount += tokenCount;
			}
			tokenCount = 0;
			tokenStart = positions.size() / 2;
		};
		auto newLine = [&](float height) {
			// Sprites are stored with the line's top as y; the ascent can be added only now, when
			// all words of the line are known.
			for (size_t i = lineStart; i < lineStart + lineCount; ++i) positions[i * 2 + 1] += lineAscent;
			penY = std::floor(penY + (lineBottom - lineTop) + 0.5f);
			lineTop = lineBottom = penY;
			lineAscent = 0;
			lineCount = 0;
			lineStart = tokenStart;
			// The glyph after a break is not kerned, even when the break moved the word it belongs
			// to.
			previous = nullptr;
			if (!tokenCount) {
				penX = 0;
				tokenXMin = tokenXMax = 0;
				tokenTop = penY;
				tokenBottom = penY + height;
				return;
			}
			// Carries the unfinished word to the new line. A word with letters at 600, 610 and 620
			// whose last one overruns moves to 0, 10 and 20, and the pen goes back by the same
			// 600.
			for (size_t i = tokenStart; i < tokenStart + tokenCount; ++i) {
				positions[i * 2] -= tokenXMin;
				positions[i * 2 + 1] = penY;
			}
			penX -= tokenXMin;
			const float width = tokenXMax - tokenXMin, tokenHeight = tokenBottom - tokenTop;
			tokenXMin = 0;
			tokenXMax = width;
			tokenTop = penY;
			tokenBottom = penY + tokenHeight;
		};

		BareSize* size = nullptr;
		for (const Run& run : paragraph.mRuns) {
			size = &SizeFor(run.mSize);
			for (int32_t idx = run.mBase; idx < run.mTop;) {
				const uint32_t code = utf8_next_codepoint(text, &idx);
				// The constructor has loaded every character of the paragraph; for another
				// paragraph this lookup could insert an empty glyph.
				const BareGlyph& glyph = size->mGlyphs[code];
				if (previous) {
					FT_Vector delta {};
					// Kerning is scaled by the face's active size, and across a style change the
					// previous glyph's size is the one used.
					FT_Activate_Size(previousSize->mSize);
					FT_Get_Kerning(mFace, previous->mIndex, glyph.mIndex, FT_KERNING_DEFAULT, &delta);
					penX += Pixels(delta.x);
				}
				previous = &glyph;
				previousSize = size;
				// A space ends the word and moves the pen but makes no sprite and is not tested
				// against the frame.
				if (code == ' ') {
					acceptToken();
				} else {
					// The right edge of the ink, not the advance, decides the wrap; an edge at
					// exactly 640 still fits.
					const float right = penX + (glyph.mBearingX + glyph.mWidth);
					if (!tokenCount) {
						tokenStart = positions.size() / 2;
						tokenXMin = tokenXMax = penX;
						tokenTop = penY;
						tokenBottom = penY + size->mHeight;
						tokenAscent = size->mAscent;
					}
					const bool overrun = kFrameWidth < right;
					// The overrunning glyph joins its word before the break, so newLine moves it
					// along with the letters before it.
					if (!(overrun && !lineCount)) {
						positions.push_back(penX);
						positions.push_back(penY);
						tokenXMax = right;
						++tokenCount;
					}
					if (overrun) newLine(size->mHeight);
				}
				penX += glyph.mAdvance;
			}
		}
		// The last word may have no space after it, and newLine is what puts the last line on its
		// baseline.
		acceptToken();
		newLine(size ? size->mHeight : 0);
	}

private:
	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
	std::map<float, BareSize> mSizes;
	BareGlyphAtlas mAtlas;
};

// Both sides give the same positions, or the pair measures nothing.
void CheckSamePositions(const Paragraph& paragraph) {
	static std::map<size_t, bool> checked;
	// The byte length stands for the text, since the paragraphs are generated the same way each
	// time; each is compared once per process.
	if (checked[paragraph.mText.size()]) return;
	checked[paragraph.mText.size()] = true;
	MakeFont();
	EngineLayout engine;
	engine.SetText(paragraph.mText);
	engine.Layout();
	BareFont bare(paragraph);
	std::vector<float> expected;
	bare.Place(paragraph, expected);
	const std::vector<float> actual = engine.Positions();
	if (actual == expected) return;
	size_t i = 0;
	while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
	fprintf(stderr, "positions differ at sprite %zu of %zu / %zu\n", i / 2, actual.size() / 2, expected.size() / 2);
	abort();
}

void BM_LayoutCold(benchmark::State& state) {
	const Paragraph paragraph = MakeParagraph(static_cast<size_t>(state.range(0)));
	CheckSamePositions(paragraph);
	for (auto _ : state) {
		// Collects what the previous iteration left outside the timing, so that garbage does not
		// build up across the loop.
		state.PauseTiming();
		RunSimLua("collectgarbage()");
		state.ResumeTiming();
		MakeFont();
		EngineLayout engine;
		engine.SetText(paragraph.mText);
		engine.Layout();
		benchmark::DoNotOptimize(engine.SpriteCount());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LayoutColdBare(benchmark::State& state) {
	const Paragraph paragraph = MakeParagraph(static_cast<size_t>(state.range(0)));
	CheckSamePositions(paragraph);
	std::vector<float> positions;
	for (auto _ : state) {
		// Library start, face load, rendering and teardown all fall inside the timed loop, against
		// the engine's new font and cache.
		BareFont bare(paragraph);
		bare.Place(paragraph, positions);
		benchmark::DoNotOptimize(positions.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LayoutWarm(benchmark::State& state) {
	const Paragraph paragraph = MakeParagraph(static_cast<size_t>(state.range(0)));
	CheckSamePositions(paragraph);
	MakeFont();
	EngineLayout engine;
	engine.SetText(paragraph.mText);
	// The first layout fills the glyph cache, so the loop measures only layout with glyphs at
	// hand.
	engine.Layout();
	for (auto _ : state) {
		engine.Layout();
		benchmark::DoNotOptimize(engine.SpriteCount());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LayoutWarmBare(benchmark::State& state) {
	const Paragraph paragraph = MakeParagraph(static_cast<size_t>(state.range(0)));
	CheckSamePositions(paragraph);
	BareFont bare(paragraph);
	std::vector<float> positions;
	for (auto _ : state) {
		bare.Place(paragraph, positions);
		benchmark::DoNotOptimize(positions.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The arguments are counts of visible characters, which is also what the items per second count.
BENCHMARK(BM_LayoutCold)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
BENCHMARK(BM_LayoutColdBare)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
BENCHMARK(BM_LayoutWarm)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
BENCHMARK(BM_LayoutWarmBare)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
