#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qx-util/streams/QXMemStream.h"

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

namespace {

constexpr int kGridIntMax = std::numeric_limits<int>::max();

// item, x offset, y offset, x scale, y scale of each drawn item
std::vector<std::vector<float>> DrawnItems(const TestDeck& deck) {
	std::vector<std::vector<float>> drawn;
	for (const DrawnItem& item : deck.mDrawn) {
		drawn.push_back({static_cast<float>(item.mItem), item.mXOff, item.mYOff, item.mXScale, item.mYScale});
	}
	return drawn;
}

class GridTest : public ::testing::Test {
protected:
	void SetUp() override {
		mDeck = NewGlobalObject<TestDeck>("deck");
		for (int i = 0; i < 4; ++i) mDeck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	}

	// width x height cells of 1 x 1 with tiles of 2 x 3 offset by (1, 0)
	void Size(KIVOGrid& grid, int width, int height) {
		grid.SetWidth(width);
		grid.SetHeight(height);
		grid.SetXOff(1);
		grid.SetTileWidth(2);
		grid.SetTileHeight(3);
		grid.OnSizeChanged();
	}

	SimTestContext mContext;
	TestDeck* mDeck = nullptr;
};

} // namespace

TEST_F(GridTest, TilesAreReadAndWrittenInsideTheGridOnly) {
	KIVOGrid grid;
	Size(grid, 3, 2);
	EXPECT_EQ(grid.GetTileCount(), 6u);
	grid.SetTile(2, 1, 7);
	grid.SetTile(3, 0, 9); // would be (0, 1) if it wrapped
	grid.SetTile(-1, 0, 9);
	EXPECT_EQ(grid.GetTile(2, 1), 7u);
	EXPECT_EQ(grid.GetTile(0, 1), 0u);
	EXPECT_EQ(grid.GetTile(-1, -1), 0u);
	EXPECT_EQ(grid.GetTile(5, 1), 0u);

	grid.Fill(0x80000005);
	EXPECT_EQ(grid.GetTile(0, 0), 0x80000005u);
	// a new size clears every cell, even when it stays the same
	Size(grid, 3, 2);
	EXPECT_EQ(grid.GetTile(0, 0), 0u);

	// a size set without OnSizeChanged keeps the old array, which bounds every access
	grid.SetWidth(10);
	grid.SetTile(9, 1, 4);
	EXPECT_EQ(grid.GetTile(9, 1), 0u);
	EXPECT_EQ(grid.GetTileCount(), 6u);
}

TEST_F(GridTest, DrawingARangeDrawsEachCellsTileAtItsOwnPlace) {
	KIVOGrid grid;
	Size(grid, 2, 2);
	grid.SetTile(0, 0, 1);
	grid.SetTile(1, 0, 2);
	grid.SetTile(0, 1, 3);
	grid.SetTile(1, 1, 4);
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(3, 3));

	// rows outer; each tile centred at (x + 1 + 1, y + 1.5), scaled to the tile
	std::vector<std::vector<float>> expected;
	for (int y = 0; y <= 3; ++y) {
		for (int x = 0; x <= 3; ++x) {
			const float tile = static_cast<float>(1 + (x % 2) + (2 * (y % 2)));
			expected.push_back({tile, static_cast<float>(x) + 2, static_cast<float>(y) + 1.5f, 2, 3});
		}
	}
	EXPECT_EQ(DrawnItems(*mDeck), expected);
	for (const DrawnItem& item : mDeck->mDrawn) {
		EXPECT_EQ(item.mZOff, 0);
		EXPECT_EQ(item.mZScale, 1);
	}
}

TEST_F(GridTest, TileFlagsAndTheRemapperApplyPerCell) {
	KIVOGrid grid;
	Size(grid, 4, 1);
	grid.SetTile(0, 0, 1 | KIVOGridSpace::TILE_X_FLIP);
	grid.SetTile(1, 0, 2 | KIVOGridSpace::TILE_HIDE);
	grid.SetTile(2, 0, 0);
	grid.SetTile(3, 0, 3 | KIVOGridSpace::TILE_Y_FLIP);
	KIVODeckRemapper* remapper = NewGlobalObject<KIVODeckRemapper>("remapper");
	remapper->Reserve(4);
	remapper->SetRemap(3, 4 | KIVOGridSpace::TILE_XY_FLIP);

	grid.Draw(*mDeck, remapper, KIVOCellCoord(0, 0), KIVOCellCoord(3, 0));
	EXPECT_THAT(DrawnItems(*mDeck), ElementsAre(ElementsAre(1, 1.5f + 0.5f, 1.5f, -2, 3), ElementsAre(4, 5, 1.5f, -2, 3)));
}

// WrapCoord divides by the grid's size, and a counter of int would wrap
// around before passing the largest int.
TEST_F(GridTest, RangesOnEmptyGridsOrEndingAtTheLargestIntEnd) {
	KIVOGrid empty;
	empty.Draw(*mDeck, nullptr, KIVOCellCoord(-1, -1), KIVOCellCoord(2, 2));
	Size(empty, 0, 5);
	empty.Draw(*mDeck, nullptr, KIVOCellCoord(-1, -1), KIVOCellCoord(2, 2));
	EXPECT_TRUE(mDeck->mDrawn.empty());

	KIVOGrid grid;
	Size(grid, 2, 1);
	grid.Fill(1);
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(kGridIntMax - 1, kGridIntMax), KIVOCellCoord(kGridIntMax, kGridIntMax));
	EXPECT_EQ(mDeck->mDrawn.size(), 2u);

	// an empty range draws nothing
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(-1, -1));
	EXPECT_EQ(mDeck->mDrawn.size(), 2u);
}

namespace {

class GridDrawingTest : public RenderTest {};

} // namespace

TEST_F(GridDrawingTest, ATestDeckDrawingQuadsWritesEachCellsTileWhereTheGridPutsIt) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	deck->mDrawsQuads = true;
	KIVOGrid grid;
	grid.SetWidth(2);
	grid.SetHeight(1);
	grid.SetCellWidth(10);
	grid.SetTileWidth(4);
	grid.SetTileHeight(2);
	grid.OnSizeChanged();
	grid.Fill(1);
	grid.SetTile(1, 0, 1 | KIVOGridSpace::TILE_X_FLIP);

	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawCapture capture;
	grid.Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(1, 0));
	device->FlushBatch();
	ASSERT_EQ(capture.mDraws.size(), 1u);
	// first corner of each quad: the top left of the item, mirrored for the flip
	const std::vector<std::vector<float>> positions = capture.mDraws[0].Positions();
	ASSERT_EQ(positions.size(), 12u);
	EXPECT_THAT(positions[0], ElementsAre(0, 2, 0));
	EXPECT_THAT(positions[6], ElementsAre(14, 2, 0));
}

namespace {

// A script stream over bytes of the test's own.
class TestStream : public KIVOStream {
public:
	TestStream() {
		SimpleRTTI<KIVOStream>(this);
		SetQXStream(&mBytes);
	}
	~TestStream() override { SetQXStream(nullptr); }
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestStream>::Get(); }
	const char* TypeName() const override { return "TestStream"; }

	QXMemStream mBytes;
};

std::vector<uint8_t> StreamBytes(QXMemStream& stream) {
	std::vector<uint8_t> bytes(stream.GetLength());
	stream.Seek(0, SEEK_SET);
	stream.ReadBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
	return bytes;
}

class GridScriptTest : public ::testing::Test {
protected:
	std::string Print(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }
	KIVOGrid* Grid(const char* name) {
		KIVOGrid* grid = GlobalObject<KIVOGrid>(name);
		EXPECT_NE(grid, nullptr) << name;
		return grid;
	}

	// Reads the grid from a table of the fields given, as a loaded file would.
	void ReadFields(KIVOGrid& grid, int width, int height, const char* data) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_newtable(state);
		state.SetField(-1, "mWidth", static_cast<int32_t>(width));
		state.SetField(-1, "mHeight", static_cast<int32_t>(height));
		if (data) state.SetField(-1, "mData", data);
		KIVODeserializer deserializer;
		const int top = state.TopIndex();
		grid.ReadFromSerializer(state, deserializer);
		EXPECT_EQ(state.TopIndex(), top);
	}

	SimTestContext mContext;
};

} // namespace

TEST_F(GridScriptTest, CellsAndFlagsChangeInsideTheGridOnly) {
	ASSERT_EQ(mContext.Run("g = KIVOGrid.new() g:setSize(5, 3) g:setTile(2, 2, 5)"), 0);
	const std::pair<const char*, const char*> cases[] = {
		{"return g:getTile(2, 2)", "5\n"},
		{"g:setTileFlags(2, 2, KIVOGrid.TILE_X_FLIP) return g:getTile(2, 2)", "536870917\n"},
		// X on, then X and Y toggled: only Y
		{"g:toggleTileFlags(2, 2, KIVOGrid.TILE_XY_FLIP) return g:getTile(2, 2)", "1073741829\n"},
		{"g:clearTileFlags(2, 2, KIVOGrid.TILE_XY_FLIP) return g:getTile(2, 2)", "5\n"},
		{"g:setTile(2, 2, 5 + KIVOGrid.TILE_HIDE + KIVOGrid.TILE_X_FLIP) return g:getTileFlags(2, 2, 0x0FFFFFFF)", "5\n"},
		{"return g:getTileFlags(2, 2, KIVOGrid.TILE_HIDE)", "2147483648\n"},
		// never wrapped: outside reads 0 and writes nothing
		{"g:setTile(0, 1, 9) g:setTile(6, 1, 9) g:setTileFlags(0, 1, 1) return g:getTile(0, 1), g:getTile(6, 1), g:getTile(5, 1), g:getTile(1, 2)", "0\t0\t0\t0\n"},
		{"g:fill(4) return g:getTile(1, 1), g:getTile(5, 3)", "4\t4\n"},
		// without type checks a missing value takes its default
		{"KIVOLogMgr.setTypeCheckLuaParams(false) g:fill() KIVOLogMgr.setTypeCheckLuaParams(true) return g:getTile(5, 3)", "1\n"},
		{"g:setSize(5, 3) return g:getTile(1, 1)", "0\n"},
		// three values from the first column; past the row's end dropped
		{"g:setRow(2, 7, 8, 9) return g:getTile(1, 2), g:getTile(2, 2), g:getTile(3, 2), g:getTile(4, 2)", "7\t8\t9\t0\n"},
		{"g:setRow(3, 1, 2, 3, 4, 5, 6, 7, 8) return g:getTile(5, 3), g:getTile(1, 1)", "5\t0\n"},
		{"g:setRow(2) g:setRow(0, 4) g:setRow(9, 4) return g:getTile(1, 2)", "7\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(mContext.RunCaptured(std::string("print((function() ") + c.first + " end)())"), c.second) << c.first;
	}
	// a grid method on a grid space answers nothing
	EXPECT_THAT(Print("select('#', g.getTile(KIVOGridSpace.new(), 1, 1))"), ::testing::EndsWith("\n0\n"));
}

TEST_F(GridScriptTest, StreamsMoveTheTilesLittleEndianAndCountInSizeValues) {
	TestStream* stream = NewGlobalObject<TestStream>("stream");
	ASSERT_EQ(mContext.Run("g = KIVOGrid.new() g:setSize(2, 2) g:setRow(1, 0x04030201, 5) g:setRow(2, 6, 0xFFFFFFFF)\n"
						   "written = g:streamTilesOut(stream)"),
		0);
	EXPECT_EQ(Print("type(written)"), "userdata\n");
	KIVOGrid* grid = Grid("g");
	const std::vector<uint8_t> bytes = StreamBytes(stream->mBytes);
	EXPECT_EQ(bytes, (std::vector<uint8_t> {1, 2, 3, 4, 5, 0, 0, 0, 6, 0, 0, 0, 255, 255, 255, 255}));

	// six bytes: cell (1, 1) whole and the two low bytes of (2, 1)
	stream->mBytes.Clear();
	const uint8_t six[] = {0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22};
	stream->mBytes.WriteBytes(six, sizeof(six));
	stream->mBytes.Seek(0, SEEK_SET);
	ASSERT_EQ(mContext.Run("read = g:streamTilesIn(stream)"), 0);
	EXPECT_EQ(grid->GetTile(0, 0), 0xDDCCBBAAu);
	EXPECT_EQ(grid->GetTile(1, 0), 0x00002211u);
	EXPECT_EQ(grid->GetTile(0, 1), 6u);
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "read");
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-1, KIVOUintPtr {0}), KIVOUintPtr {6});
	lua_getglobal(state, "written");
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-1, KIVOUintPtr {0}), KIVOUintPtr {16});
	state.Drop(2);

	// not a stream: nothing answers
	const std::string output = Print("select('#', g:streamTilesIn(g))");
	EXPECT_THAT(output, ::testing::HasSubstr("Bad cast at position 2"));
	EXPECT_THAT(output, ::testing::EndsWith("\n0\n"));

	// a grid without tiles moves no bytes either way, and hands a stream
	// that holds some no null buffer to copy from
	ASSERT_EQ(mContext.Run("empty = KIVOGrid.new() out = empty:streamTilesOut(stream) into = empty:streamTilesIn(stream)"), 0);
	lua_getglobal(state, "out");
	lua_getglobal(state, "into");
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-2, KIVOUintPtr {1}), KIVOUintPtr {0});
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-1, KIVOUintPtr {1}), KIVOUintPtr {0});
	state.Drop(2);
	EXPECT_EQ(stream->mBytes.GetLength(), 6u);
}

// Compressed data longer than the tiles (one cell, or values that do not
// compress) was cut to the tiles' size before inflating, and lost them.
TEST_F(GridScriptTest, SavedTilesComeBackWhateverTheirSize) {
	ASSERT_EQ(mContext.Run("one = KIVOGrid.new() one:setSize(1, 1) one:setTile(1, 1, 0x9E3779B9)\n"
						   "four = KIVOGrid.new() four:initDiamondGrid(2, 2, 8, 8) four:setRepeat(false, true)\n"
						   "four:setRow(1, 0xDEADBEEF, 0x80000001) four:setRow(2, 0x7FFFFFFF, 0x12345678)\n"
						   "oneCopy = loadstring(KIVOSerializer.serializeToString(one))()\n"
						   "fourCopy = loadstring(KIVOSerializer.serializeToString(four))()\n"
						   "none = loadstring(KIVOSerializer.serializeToString(KIVOGrid.new()))()"),
		0);
	EXPECT_EQ(Grid("oneCopy")->GetTile(0, 0), 0x9E3779B9u);
	KIVOGrid* four = Grid("fourCopy");
	EXPECT_EQ(four->GetShape(), KIVOGridSpace::DIAMOND_SHAPE);
	EXPECT_EQ(four->GetRepeat(), 2u);
	EXPECT_EQ(four->GetCellHeight(), 4);
	EXPECT_EQ((std::vector<uint32_t> {four->GetTile(0, 0), four->GetTile(1, 0), four->GetTile(0, 1), four->GetTile(1, 1)}),
		(std::vector<uint32_t> {0xDEADBEEF, 0x80000001, 0x7FFFFFFF, 0x12345678}));
	EXPECT_EQ(Grid("none")->GetTileCount(), 0u);
}

TEST_F(GridScriptTest, TheTileDataIsAnyRawDeflateStreamAndNoCellKeepsOldMemory) {
	KIVOGrid* grid = NewGlobalObject<KIVOGrid>("g");
	// a stored block made by hand: one cell
	ReadFields(*grid, 1, 1, "AQQA+/8BAgME");
	EXPECT_EQ(grid->GetTile(0, 0), 0x04030201u);

	// the data reaches one cell of four: the others are 0, not what they held
	grid->SetWidth(2);
	grid->SetHeight(2);
	grid->OnSizeChanged();
	grid->Fill(7);
	ReadFields(*grid, 2, 2, "AQQA+/8BAgME");
	EXPECT_EQ((std::vector<uint32_t> {grid->GetTile(0, 0), grid->GetTile(1, 0), grid->GetTile(0, 1), grid->GetTile(1, 1)}),
		(std::vector<uint32_t> {0x04030201, 0, 0, 0}));

	// three cells of data into two: the rest is not written anywhere
	ReadFields(*grid, 2, 1, "AQwA8/8FAAAABgAAAAcAAAA=");
	EXPECT_EQ(grid->GetTileCount(), 2u);
	EXPECT_EQ((std::vector<uint32_t> {grid->GetTile(0, 0), grid->GetTile(1, 0)}), (std::vector<uint32_t> {5, 6}));

	// no data, or none that inflates: every cell 0
	for (const char* data : {static_cast<const char*>(nullptr), "", "not deflate data!", "////"}) {
		grid->Fill(7);
		ReadFields(*grid, 2, 1, data);
		EXPECT_EQ((std::vector<uint32_t> {grid->GetTile(0, 0), grid->GetTile(1, 0)}), (std::vector<uint32_t> {0, 0}))
			<< (data ? data : "no data");
	}
}

// 70000 x 70000 cells overflowed the count an int holds; they are far
// more than a grid holds.
TEST_F(GridScriptTest, AGridOfMoreCellsThanAnIntCountsHoldsNoneAndSaysSo) {
	std::string output;
	for (const char* name : {"KIVOGrid", "KIVOGridFancy"}) {
		output = mContext.RunCaptured(std::string("g = ") + name + ".new() g:setSize(70000, 70000) g:setTile(1, 1, 3)");
		EXPECT_THAT(output, ::testing::HasSubstr("cannot hold 70000 x 70000 cells")) << name;
		KIVOGrid* grid = Grid("g");
		EXPECT_EQ(grid->GetTileCount(), 0u) << name;
		EXPECT_EQ(grid->GetTile(0, 0), 0u) << name;
		TestDeck* deck = NewGlobalObject<TestDeck>("deck");
		deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
		grid->Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(1, 1));
		EXPECT_TRUE(deck->mDrawn.empty()) << name;
	}
}
