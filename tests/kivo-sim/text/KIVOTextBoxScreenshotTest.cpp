#include "kivo-sim/text/FreeTypeReference.h"
#include "qx-util/FileFixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// the runner's script screen
const int kScreenWidth = 320;
const int kScreenHeight = 480;

// Text boxes in layers seen a unit to the pixel, white on black, rendered
// headless by the runner and written by its --screenshot. The top layer
// has y down from the screen's top left; the second y up from its bottom
// left, where boxes flip their text to read upright. Each box sits in a
// band of its own.
const char* const kScene = R"(
local function layer(yDown)
	local viewport = KIVOViewport.new()
	viewport:setSize(320, 480)
	viewport:setScale(320, yDown and -480 or 480)
	viewport:setOffset(-1, yDown and 1 or -1)
	local layer = KIVOLayer2D.new()
	layer:setViewport(viewport)
	KIVORenderMgr.pushRenderPass(layer)
	return layer
end
KIVOGfxDevice.setClearColor(0, 0, 0, 1)
local down, up = layer(true), layer(false)

font = KIVOFont.new()
font:load(arg[1])
font:setReader(KIVOFreeTypeFontReader.new())
font:setCache(KIVOGlyphCache.new())
local function style(r, g, b)
	local style = KIVOTextStyle.new()
	style:setFont(font)
	style:setSize(16)
	style:setColor(r, g, b)
	return style
end
local white = style(1, 1, 1)
local function box(layer, xMin, yMin, xMax, yMax, text)
	local box = KIVOTextBox.new()
	box:setStyle(white)
	box:setRect(xMin, yMin, xMax, yMax)
	box:setString(text)
	layer:insertProp(box)
	return box
end

box(down, 10, 10, 310, 60, 'AVATAR Ty fij')

local colours = box(down, 10, 70, 310, 120, 'a<c:f00>bc</>d<g>e</>f')
colours:setStyle('g', style(0, 1, 0))
colours:setHighlight(10, 1, 0, 0, 1)
colours:setHighlight(22, 1, 1, 1, 0)

box(down, 10, 130, 310, 180, 'abcd'):setReveal(2)

local bent = box(down, 10, 190, 170, 300, 'abcdefghijklm\nabcdefghijklm\nabcdefghijklm')
local step = KIVOAnimCurve.new()
step:reserveKeys(2)
step:setKey(1, 0, 0, KIVOEaseType.FLAT)
step:setKey(2, 0.5, 6, KIVOEaseType.FLAT)
local lift = KIVOAnimCurve.new()
lift:reserveKeys(1)
lift:setKey(1, 0, 3, KIVOEaseType.FLAT)
assert(step:getValueAtTime(0.49) == 0 and step:getValueAtTime(0.5) == 6 and lift:getValueAtTime(0.7) == 3)
bent:reserveCurves(2)
bent:setCurve(1, step)
bent:setCurve(2, lift)

box(up, 10, 10, 310, 60, 'Flip Ty'):setYFlip(true)
)";

// RGBA rows from the top, or nothing when the file is no PNG.
std::vector<uint8_t> ReadPng(const std::string& path, int& width, int& height) {
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
	width = static_cast<int>(image.width);
	height = static_cast<int>(image.height);
	return pixels;
}

} // namespace

// One runner process renders every case; each band of the screen is then
// compared with FreeType's own coverage at the place the layout rules give,
// worked out here from FreeType's metrics: the baseline an ascent below the
// frame's top, pens moved by whole-pixel advances and kerning, lines a
// line height apart.
TEST(KIVOTextBoxScreenshot, GlyphsColoursRevealCurvesAndFlipMatchFreeType) {
	ReferenceFace face(16);
	ASSERT_TRUE(face.IsOpen()) << kDejaVuSans;
	TempDir dir;
	const std::string scene = dir.Write("scene.lua", kScene);
	const std::string shot = dir.Path() + "shot.png";
	const std::string log = dir.Path() + "log.txt";
	const std::string command = "'" + std::string(KIVO_RUNNER) + "' --frames 2 --screenshot " + shot + " " + scene + " " +
		kDejaVuSans + " >" + log + " 2>&1";
	ASSERT_EQ(system(command.c_str()), 0) << ReadHostFile(log);
	int width = 0, height = 0;
	const std::vector<uint8_t> pixels = ReadPng(shot, width, height);
	ASSERT_EQ(width, kScreenWidth);
	ASSERT_EQ(height, kScreenHeight);
	auto screen = [&](int x, int y) {
		uint32_t pixel;
		memcpy(&pixel, &pixels[(y * width + x) * 4], 4);
		return pixel;
	};

	const uint32_t white = 0xFFFFFFFF, red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000, yellow = 0xFF00FFFF;
	ReferencePicture expected(kScreenWidth, kScreenHeight);
	// a line of glyphs in one colour each, the pen starting at x, y the top
	// of its line; spaces are no sprites
	auto drawLine = [&](const std::string& text, int x, int top, const std::vector<uint32_t>& colors,
						 const std::function<int(int)>& lift = nullptr) {
		const std::vector<int> pens = face.PlaceLine(text, x);
		for (size_t i = 0; i < text.size(); ++i) {
			if (text[i] == ' ') continue;
			const int drop = lift ? lift(pens[i]) : 0;
			face.Draw(expected, static_cast<unsigned char>(text[i]), pens[i], top + face.Ascent() + drop, colors[i]);
		}
		return pens;
	};

	// kerned pairs: 'AV' and 'Ty' sit closer than their advances
	ASSERT_LT(face.Kerning('A', 'V'), 0);
	ASSERT_LT(face.Kerning('T', 'y'), 0);
	drawLine("AVATAR Ty fij", 10, 10, std::vector<uint32_t>(13, white));
	// markup colours 'b' and 'c' red and 'e' green; highlights 'c' blue
	// (over its markup colour) and 'f' yellow; 'a' and 'd' stay white
	drawLine("abcdef", 10, 70, {white, red, blue, white, green, yellow});
	// reveal 2: 'c' and 'd' are laid out but not drawn
	drawLine("ab", 10, 130, {white, white});
	// three lines, curves alternating: the step curve drops glyphs whose pen
	// lies in the frame's right half by 6, the flat one every glyph by 3
	auto stepCurve = [](int pen) { return pen - 10 >= 80 ? 6 : 0; };
	auto flatCurve = [](int) { return 3; };
	for (int line = 0; line < 3; ++line) {
		const std::vector<int> pens = drawLine("abcdefghijklm", 10, 190 + line * face.Height(),
			std::vector<uint32_t>(13, white), line == 1 ? std::function<int(int)>(flatCurve) : stepCurve);
		ASSERT_LT(pens.front(), 90);
		ASSERT_GT(pens.back(), 90);
	}
	// flipped in the y-up layer: the frame (10, 10) to (310, 60) covers
	// screen rows 420 to 470, its text reading down from row 420
	drawLine("Flip Ty", 10, kScreenHeight - 60, std::vector<uint32_t>(7, white));

	const struct {
		const char* mCase;
		int mTop;
		int mBottom;
	} bands[] = {
		{"glyphs and kerning", 0, 65},
		{"markup colours and highlights", 65, 125},
		{"reveal", 125, 185},
		{"curves", 185, 300},
		{"nothing between", 300, 410},
		{"y flip", 410, kScreenHeight},
	};
	for (const auto& band : bands) {
		const ReferencePicture::Difference worst = expected.Compare(screen, 0, band.mTop, kScreenWidth, band.mBottom);
		EXPECT_LE(worst.mLevels, 2.0f) << band.mCase << ": at (" << worst.mX << ", " << worst.mY << ") the screen holds "
									   << std::hex << screen(worst.mX, worst.mY);
	}
}
