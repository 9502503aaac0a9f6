#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/KIVOStaticGlyphCache.h"
#include "kivo-sim/text/TextTestFixtures.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

namespace {

const std::vector<std::string> kPage = {"....", "..M.", "MM#M", "..M."};

// Written the way generators write it: CR LF, a quoted face name with a
// space, keys in capitals, the quote character's letter as three quotes, a
// page in a sub-folder.
const char* const kDescriptor =
	"info face=\"Dejavu Sans\" size=24 bold=0 unicode=1\r\n"
	"common LINEHEIGHT=32 Base=26 scaleW=256 scaleH=256 pages=2 packed=0\r\n"
	"page ID=1 file=\"capitals.png\"\r\n"
	"page id=0 file=\"pages/p0.png\"\r\n"
	"chars count=2\r\n"
	"char id=65   x=10   y=20   width=12 height=14 xoffset=1 yoffset=3 xadvance=13 page=0 chnl=15\r\n"
	"char id=34 letter=\"\"\" x=30 y=5 width=4 height=6 xoffset=0 yoffset=2 xadvance=5 page=0\r\n"
	"kernings count=3\r\n"
	"kerning first=65 second=86 amount=-2\r\n"
	"kerning first=65 second=86 amount=-2\r\n"
	"kerning first=65 second=87 amount=0\r\n";

// A script font, as "font", with a reader and a dynamic cache, which a
// descriptor replaces; files in a folder of their own.
class KIVOFontBMFontTest : public ::testing::Test {
protected:
	void SetUp() override {
		FakeFontReader::RegisterLuaType();
		ASSERT_EQ(mContext.Run("font = KIVOFont.new() font:setReader(FakeFontReader.new()) font:setCache(KIVOGlyphCache.new())"), 0);
		mFont = GlobalObject<KIVOFont>("font");
		ASSERT_NE(mFont, nullptr);
		ASSERT_FALSE(WritePagePNG(mDir.Path() + "p.png", kPage).empty());
	}

	KIVOStaticGlyphCache* Cache() { return mFont->GetCache() ? mFont->GetCache()->AsType<KIVOStaticGlyphCache>() : nullptr; }

	// Where the texture of a slot loads from; "" without one.
	std::string SlotPath(uint32_t slot) {
		const KIVOTexture* texture = Cache() ? Cache()->GetTexture(slot) : nullptr;
		return texture ? std::string(texture->GetPath().c_str()) : std::string();
	}

	// Loads the descriptor text and returns what the load logged.
	std::string Load(const std::string& text) {
		const std::string path = mDir.Write("font" + std::to_string(++mFiles) + ".fnt", text);
		return CapturedOutput([&] { mFont->InitWithBMFont(path.c_str(), 0, nullptr); });
	}

	SimTestContext mContext;
	TempDir mDir;
	int mFiles = 0;
	KIVOFont* mFont = nullptr;
};

} // namespace

TEST_F(KIVOFontBMFontTest, ADescriptorPlacesItsGlyphsOnItsPagesWithItsKerning) {
	mDir.Write("pages/p0.png", WritePagePNG(mDir.Path() + "scratch.png", kPage));
	Load(kDescriptor);
	EXPECT_EQ(mFont->GetReader(), nullptr);
	ASSERT_NE(Cache(), nullptr);
	ASSERT_EQ(Cache()->GetTextureCount(), 2u);
	EXPECT_EQ(SlotPath(0), mDir.Path() + "pages/p0.png");
	EXPECT_EQ(Cache()->GetTexture(0)->GetTexWidth(), 4u);
	// "ID" in capitals is no id on a page line: that page went to slot 0 and was replaced
	EXPECT_EQ(Cache()->GetTexture(1), nullptr);

	EXPECT_EQ(mFont->GetDefaultSize(), 24);
	ASSERT_EQ(mFont->mGlyphSets.size(), 1u);
	KIVOGlyphSet& set = *mFont->FindGlyphSet(24);
	EXPECT_EQ(set.GetHeight(), 32);
	EXPECT_EQ(set.GetAscent(), 26);
	EXPECT_EQ(set.mPending, nullptr);
	EXPECT_THAT(ListCodes(set.mGlyphs), ElementsAre(34u, 65u));

	const KIVOGlyph& a = set.GetGlyph(65);
	EXPECT_EQ(DescribeGlyph(a), "cell 10,20 size 12x14 bearing 1,23 advance 13 page 0");
	// each kerning line appends; an amount of 0 adds nothing
	EXPECT_THAT(KernEntries(a), ElementsAre(Pair(86u, -2), Pair(86u, -2)));
	EXPECT_EQ(mFont->GetGlyphTexture(set.GetGlyph(65)), Cache()->GetTexture(0));

	// the pairs after the three quotes are read
	EXPECT_EQ(DescribeGlyph(set.GetGlyph(34)), "cell 30,5 size 4x6 bearing 0,24 advance 5 page 0");

	// glyphs affirmed later are not made: the cache is static
	mFont->AffirmGlyph(24, 'B');
	EXPECT_EQ(set.mGlyphMap.count('B'), 0u);
}

// Lines the descriptor's order makes meaningless are passed over: glyphs and
// kerning before any glyph set, pages outside the slots "common" reserved.
TEST_F(KIVOFontBMFontTest, LinesWithoutTheirSetOrSlotArePassedOver) {
	Load("common lineHeight=10 base=8 pages=1\n"
		 "char id=65 x=1 y=1 width=2 height=2 xoffset=0 yoffset=0 xadvance=3 page=0\n"
		 "kerning first=65 second=86 amount=-2\n"
		 "info size=-24\n"
		 "char id=66 x=1 y=1 width=2 height=2 xoffset=0 yoffset=0 xadvance=3 page=0\n"
		 "page id=-1 file=\"p.png\"\n"
		 "page id=1 file=\"p.png\"\n"
		 "page id=0 file=\"p.png\"\n"
		 "info size=12\n"
		 "char id=67 x=2 y=3 width=4 height=5 xoffset=0 yoffset=1 xadvance=5 page=0\n");
	ASSERT_EQ(mFont->mGlyphSets.size(), 1u);
	KIVOGlyphSet& set = *mFont->FindGlyphSet(12);
	EXPECT_EQ(set.mGlyphMap.size(), 1u);
	EXPECT_EQ(set.GetGlyph(67).mBearingY, -1); // the set has no ascent of its own
	ASSERT_EQ(Cache()->GetTextureCount(), 1u);
	EXPECT_EQ(SlotPath(0), mDir.Path() + "p.png");

	// without a "common" line there are no slots
	Load("info size=12\npage id=0 file=\"p.png\"\n");
	EXPECT_EQ(Cache()->GetTextureCount(), 0u);
}

// A page count that cannot be reserved reserves nothing and says so.
TEST_F(KIVOFontBMFontTest, APageCountBeyondTheSlotsReservesNothing) {
	const struct {
		const char* pages;
		uint32_t slots;
		const char* log;
	} cases[] = {
		{"65535", 65535, ""},
		{"65536", 0, "Index 65536 is out of acceptable range [0, 65535]"},
		{"4000000000", 0, "Index 2147483647 is out of acceptable range [0, 65535]"},
		{"-1", 0, "Index -1 is out of acceptable range [0, 65535]"},
		{"x", 0, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.pages);
		const std::string log = Load(std::string("info size=12\ncommon pages=") + c.pages + "\npage id=0 file=\"p.png\"\n");
		EXPECT_EQ(Cache()->GetTextureCount(), c.slots);
		if (*c.log) {
			EXPECT_THAT(log, HasSubstr(c.log));
		} else {
			EXPECT_EQ(log, "");
		}
	}
}

// Read with one read of at most 65,536 bytes: the byte after is not seen.
TEST_F(KIVOFontBMFontTest, ADescriptorIsReadUpToIts65536thByte) {
	const std::string head = "info size=12\r\ncommon pages=0\r\n";
	const std::string tail = "char id=66 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=17";
	for (size_t size : {size_t(65536), size_t(65537)}) {
		SCOPED_TRACE(size);
		std::string text = head;
		while (text.size() + tail.size() + 40 < size) text += "padding 0123456789 abcdefghijklmnopqrstuvwxyz\r\n";
		text += std::string(size - text.size() - tail.size() - 2, ' ') + "\r\n" + tail;
		ASSERT_EQ(text.size(), size);
		Load(text);
		EXPECT_EQ(mFont->FindGlyphSet(12)->GetGlyph(66).mAdvanceX, size == 65536 ? 17 : 1);
	}
}

// Textures a script supplies serve their pages; a page the array misses, or
// an entry that is no texture, loads its own file. The array's length is
// taken as 16 bits.
TEST_F(KIVOFontBMFontTest, SuppliedTexturesServeThePagesTheyCover) {
	const std::string path = mDir.Write("font.fnt",
		"info size=12\ncommon pages=4\npage id=0 file=p.png\npage id=1 file=p.png\npage id=2 file=p.png\npage id=3 file=p.png\n");
	ASSERT_EQ(mContext.Run("t0, t2 = KIVOTexture.new(), KIVOTexture.new()\n"
						   "font:loadFromBMFont('" + path + "', { t0, 'not a texture', t2 })"),
		0);
	KIVOTexture* t0 = GlobalObject<KIVOTexture>("t0");
	KIVOTexture* t2 = GlobalObject<KIVOTexture>("t2");
	ASSERT_EQ(Cache()->GetTextureCount(), 4u);
	EXPECT_EQ(Cache()->GetTexture(0), t0);
	EXPECT_EQ(SlotPath(1), mDir.Path() + "p.png");
	EXPECT_EQ(Cache()->GetTexture(2), t2);
	EXPECT_EQ(SlotPath(3), mDir.Path() + "p.png");

	ASSERT_EQ(mContext.Run("local many = {} for i = 1, 65537 do many[i] = t0 end\n"
						   "font:loadFromBMFont('" + path + "', many)"),
		0);
	EXPECT_EQ(Cache()->GetTexture(0), t0);
	EXPECT_EQ(SlotPath(1), mDir.Path() + "p.png");
}

// A descriptor that cannot be opened leaves the font as it was.
TEST_F(KIVOFontBMFontTest, ADescriptorThatCannotBeOpenedChangesNothing) {
	KIVOGlyphCacheBase* cache = mFont->GetCache();
	KIVOFontReader* reader = mFont->GetReader();
	ASSERT_EQ(mContext.Run("font:loadFromBMFont('" + mDir.Path() + "missing.fnt') font:loadFromBMFont('" + mDir.Path() +
							   "') font:loadFromBMFont() font:loadFromBMFont(12, 13)"),
		0);
	EXPECT_EQ(mFont->GetCache(), cache);
	EXPECT_EQ(mFont->GetReader(), reader);
	EXPECT_TRUE(mFont->mGlyphSets.empty());
}

TEST_F(KIVOFontBMFontTest, ADescriptorAndItsPageLoadFromAMountedZip) {
	const std::string png = WritePagePNG(mDir.Path() + "scratch.png", kPage);
	const std::string zip =
		mDir.Write("game.zip", ZipBuilder().Add("fonts/sans.fnt", kDescriptor, ZipBuilder::kDeflated).Add("fonts/pages/p0.png", png).Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", zip.c_str()), 0);
	ASSERT_EQ(mContext.Run("font:loadFromBMFont('/game/fonts/sans.fnt')"), 0);
	ASSERT_NE(Cache(), nullptr);
	EXPECT_EQ(SlotPath(0), "/game/fonts/pages/p0.png");
	EXPECT_EQ(Cache()->GetTexture(0)->GetTexWidth(), 4u);
	EXPECT_EQ(mFont->FindGlyphSet(24)->GetGlyph(65).mAdvanceX, 13);
}
