#ifndef TEXT_LAYOUT_FIXTURES_H
#define TEXT_LAYOUT_FIXTURES_H

#include "kivo-sim/nodes/KIVOScriptNode.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/KIVOTextLayout.h"
#include "kivo-sim/text/TextTestFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// "font" (fake reader: glyphs 5 wide advancing 6, sets size + 2 high with
// ascent = size), a dynamic "cache", "style" (that font at size 10) and an
// "owner" node for a layout.
inline const char* TextLayoutSetupScript() {
	KIVOFont::RegisterLuaType();
	FakeFontReader::RegisterLuaType();
	return "font = KIVOFont.new() reader = FakeFontReader.new() cache = KIVOGlyphCache.new()\n"
		   "font:setReader(reader) font:setCache(cache)\n"
		   "style = KIVOTextStyle.new() style:setFont(font) style:setSize(10)\n"
		   "owner = KIVOScriptNode.new()";
}

// A text layout owned by the script node, with the style as its default.
class TextLayoutTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(mContext.Run(TextLayoutSetupScript()), 0);
		mOwner = GlobalObject<KIVOScriptNode>("owner");
		mStyle = GlobalObject<KIVOTextStyle>("style");
		mFont = GlobalObject<KIVOFont>("font");
		mReader = GlobalObject<FakeFontReader>("reader");
		ASSERT_TRUE(mOwner && mStyle && mFont && mReader);
		mLayout = std::make_unique<KIVOTextLayout>(*mOwner);
		mLayout->SetStyle("", mStyle);
		mLayout->mFrame.Init(0, 0, 1000, 1000);
	}

	void TearDown() override {
		if (mLayout) mLayout->ReleaseAll();
	}

	void Layout(const std::string& text) {
		mLayout->SetText(text.c_str());
		mLayout->RebuildLayout();
	}

	std::vector<uint32_t> SpriteIndices() {
		std::vector<uint32_t> indices;
		auto& sprites = mLayout->GetSprites();
		for (uint32_t i = 0; i < sprites.GetTop(); ++i) indices.push_back(sprites[i].mIdx);
		return indices;
	}

	std::vector<float> SpriteX() {
		std::vector<float> xs;
		auto& sprites = mLayout->GetSprites();
		for (uint32_t i = 0; i < sprites.GetTop(); ++i) xs.push_back(sprites[i].mX);
		return xs;
	}

	SimTestContext mContext;
	KIVOScriptNode* mOwner = nullptr;
	KIVOTextStyle* mStyle = nullptr;
	KIVOFont* mFont = nullptr;
	FakeFontReader* mReader = nullptr;
	std::unique_ptr<KIVOTextLayout> mLayout;
};

#endif
