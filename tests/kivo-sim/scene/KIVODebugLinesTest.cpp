/*
 * Runs scripts and direct calls against the debug-line style table and reads each result twice:
 * from the stored style, and from the device's pen after a bind. The pen is first set to a marker
 * colour and width, so a refused bind shows as the marker still standing. A bind must therefore
 * report whether the style is visible and touch the pen only when it is.
 */
#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/scene/KIVODebugLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KIVODebugLinesTest : public RenderTest {
protected:
	KIVODebugLines& Lines() { return *KIVODebugLines::Get(); }
	KIVOGfxDevice& Device() { return *KIVOGfxDevice::Get(); }

	// A pen no style has, so a bind shows in it.
	void MarkPen() {
		Device().SetPenColor32(0x11223344);
		Device().ApplyPenWidth(7);
	}
};

} // namespace

TEST_F(KIVODebugLinesTest, NothingBindsAtFirst) {
	MarkPen();
	for (uint32_t id = 0; id < KIVODebugLines::TOTAL_STYLES; ++id) {
		EXPECT_FALSE(Lines().BindStyle(id)) << id;
		EXPECT_FALSE(Lines().IsStyleVisible(id)) << id;
	}
	EXPECT_EQ(Device().GetFinalColor32(), 0x11223344u);
	EXPECT_EQ(Device().GetPenWidth(), 7.0f);
}

TEST_F(KIVODebugLinesTest, ScriptsSetAndShowStyles) {
	struct Case {
		std::string script;
		uint32_t id;
		bool visible;
		uint32_t color;
		float width;
	};
	// The rows run in order on one table and lean on each other: row five shows style 2 again and
	// finds the green and width 3 that row four set before hiding it. Colours are packed with red
	// in the lowest byte and clamped first, so (2, -1, 0.5, 1) gives red FF, green 00, blue 7F and
	// alpha FF.
	const Case cases[] = {
		{"KIVODebugLines.setStyle(KIVODebugLines.PROP_MODEL_BOUNDS)", KIVODebugLines::PROP_MODEL_BOUNDS, true, 0xFFFFFFFF, 1},
		{"KIVODebugLines.setStyle(0, 2, 1, 0, 0)", KIVODebugLines::PARTITION_CELLS, true, 0xFF0000FF, 2},
		{"KIVODebugLines.setStyle(3, 1, 2, -1, 0.5, 1)", 3, true, 0xFF7F00FF, 1},
		{"KIVODebugLines.setStyle(2, 3, 0, 1, 0) KIVODebugLines.showStyle(2, false)", 2, false, 0xFF00FF00, 3},
		{"KIVODebugLines.showStyle(2)", 2, true, 0xFF00FF00, 3},
		{"KIVODebugLines.showStyle('2', false)", 2, false, 0xFF00FF00, 3},
		{"KIVODebugLines.setStyle('4')", 4, true, 0xFFFFFFFF, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.script);
		ASSERT_EQ(Run(c.script), 0);
		const KIVODebugLineStyle* style = Lines().GetStyle(c.id);
		ASSERT_NE(style, nullptr);
		EXPECT_EQ(style->mVisible, c.visible);
		EXPECT_EQ(style->mColor, c.color);
		EXPECT_EQ(style->mWidth, c.width);

		MarkPen();
		EXPECT_EQ(Lines().BindStyle(c.id), c.visible);
		EXPECT_EQ(Device().GetFinalColor32(), c.visible ? c.color : 0x11223344u);
		EXPECT_EQ(Device().GetPenWidth(), c.visible ? c.width : 7.0f);
	}
}

TEST_F(KIVODebugLinesTest, IdsOutsideTheTableChangeAndBindNothing) {
	// These reach the table as script numbers, so a negative, huge, infinite or NaN id must not
	// turn into a valid index on conversion.
	for (const char* id : {"7", "-1", "1e10", "0/0", "math.huge"}) {
		SCOPED_TRACE(id);
		ASSERT_EQ(Run(std::string("KIVODebugLines.setStyle(") + id + ", 5, 1, 0, 0, 1) KIVODebugLines.showStyle(" + id + ")"), 0);
	}
	for (uint32_t id = 0; id < KIVODebugLines::TOTAL_STYLES; ++id) EXPECT_FALSE(Lines().IsStyleVisible(id)) << id;
	MarkPen();
	for (uint32_t id : {7u, 100u, 0xFFFFFFFFu}) {
		EXPECT_FALSE(Lines().BindStyle(id));
		EXPECT_FALSE(Lines().IsStyleVisible(id));
		EXPECT_EQ(Lines().GetStyle(id), nullptr);
	}
	Lines().SetStyle(7, 2, 0);
	Lines().ShowStyle(9, true);
	EXPECT_EQ(Device().GetFinalColor32(), 0x11223344u);
}
