/*
 * Turns a font file's outlines into glyph metrics, coverage pixels and kerning pairs. A pass
 * starts with OpenFont, which affirms the file's bytes, opens a face on them and lists its kerning
 * pairs when the face is new. SetFaceSize must come before metrics, kerning or rasterizing, since
 * FreeType answers those at the size last set. RasterizeGlyph fills in the metrics, has the cache
 * pack the glyph, then lets FreeType send spans to WriteSpans, which writes them into the page.
 * The bytes, their stamp and the pair list outlive CloseFont, so a later pass on an unchanged file
 * reuses them.
 */
#include "kivo-sim/text/KIVOFreeTypeFontReader.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyphCacheBase.h"
#include "kivo-sim/text/KIVOGlyphSet.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/color/ZKPixel.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/qx_functions.h"

#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void* FTAlloc(FT_Memory, long size) {
	return qx_malloc(static_cast<size_t>(size));
}

void FTFree(FT_Memory, void* block) {
	qx_free(block);
}

// FreeType also passes the block's current size, which the engine's allocator does not need.
void* FTRealloc(FT_Memory, long, long newSize, void* block) {
	return qx_realloc(block, static_cast<size_t>(newSize));
}

// FreeType keeps the pointer to this record for as long as a library lives, so it has to be static
// and not a local of OpenFont.
FT_MemoryRec_ gFTMemory = {nullptr, FTAlloc, FTFree, FTRealloc};

// What WriteSpans needs to place a span: a span at (x, y) lands in column mPenX + x and row mPenY
// - y. The pen is signed and 64 bits wide because it can lie outside the page while part of the
// glyph is inside.
struct SpanTarget {
	KIVOImage* mImage;
	int64_t mPenX;
	int64_t mPenY;
};

// Coverage goes straight into the page's pixels, in the page's own encoding.
void WriteSpans(int y, int count, const FT_Span* spans, void* user) {
	const SpanTarget* target = static_cast<const SpanTarget*>(user);
	if (!target) return;
	KIVOImage& image = *target->mImage;
	// FreeType counts scanlines upwards and the image counts rows downwards, hence the
	// subtraction.
	const int64_t row = target->mPenY - y;
	if (row < 0 || row >= image.GetHeight() || !image.HasBitmap()) return;
	// a byte a pixel, as the cache's pages have by default: a span is a run of one byte
	uint8_t* bytes = image.GetPixelFormat() == ZKPixel::TRUECOLOR && image.GetColorFormat() == QXPackedColor::A_8
		? image.GetRowAddr(static_cast<uint32_t>(row))
		: nullptr;
	const int64_t width = image.GetWidth();
	for (int i = 0; i < count; ++i) {
		// Clip to the page's width: with a pen at -2, a span at x 0 of length 5 fills columns 0 to
		// 2.
		const int64_t begin = std::max<int64_t>(target->mPenX + spans[i].x, 0);
		const int64_t end = std::min<int64_t>(target->mPenX + spans[i].x + spans[i].len, width);
		if (begin >= end) continue;
		if (bytes) {
			memset(bytes + begin, spans[i].coverage, static_cast<size_t>(end - begin));
			continue;
		}
		for (int64_t column = begin; column < end; ++column) {
			image.WritePixel(static_cast<uint32_t>(column), static_cast<uint32_t>(row), spans[i].coverage);
		}
	}
}

// FreeType's 26.6 values hold 64 units to the pixel. The shift rounds down, also below zero: 100
// gives 1 and -10 gives -1.
float Pixels(FT_Pos value) {
	return static_cast<float>(value >> 6);
}

} // namespace

KIVOFreeTypeFontReader::KIVOFreeTypeFontReader() {
	BeginRTTI<KIVOFreeTypeFontReader>(this);
	ExtendRTTI<KIVOFontReader>(this);
	EndRTTI();
}

KIVOFreeTypeFontReader::~KIVOFreeTypeFontReader() {
	CloseFont();
}

KIVOLuaClass* KIVOFreeTypeFontReader::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFreeTypeFontReader>::Get();
}

void KIVOFreeTypeFontReader::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFreeTypeFontReader>::Get();
}

// Releases only what is held: a pass whose face did not open closes too.
void KIVOFreeTypeFontReader::CloseFont() {
	// The face goes first: releasing the library also destroys the faces it still owns, so the
	// other order would release the face twice.
	if (mFace) FT_Done_Face(mFace);
	if (mLibrary) FT_Done_Library(mLibrary);
	mFace = nullptr;
	mLibrary = nullptr;
}

// The values are those of the current size, so SetFaceSize must have run for this set; without a
// face the set keeps what it had.
void KIVOFreeTypeFontReader::GetFaceMetrics(KIVOGlyphSet& set) {
	if (!mFace) return;
	set.SetAscent(Pixels(mFace->size->metrics.ascender));
	set.SetHeight(Pixels(mFace->size->metrics.height));
}

bool KIVOFreeTypeFontReader::GetPairKerning(KIVOGlyph& glyph, KIVOGlyph& next, KIVOKernVec& out) {
	// Zeroed before the first return, so a caller that ignores the result still reads no offset.
	out.Init(0, 0);
	if (!mFace) return false;
	// most glyphs start no listed pair: the one that follows is not looked at
	const FT_UInt left = GlyphIndex(glyph);
	if (!MayKernFrom(left)) return false;
	const FT_UInt right = GlyphIndex(next);
	if (!MayKern(left, right)) return false;
	FT_Vector delta {};
	FT_Get_Kerning(mFace, left, right, FT_KERNING_DEFAULT, &delta);
	if (!delta.x && !delta.y) return false;
	out.mName = next.mCode;
	out.Init(Pixels(delta.x), Pixels(delta.y));
	return true;
}

bool KIVOFreeTypeFontReader::MayStartKernPair(KIVOGlyph& glyph) {
	return mFace && MayKernFrom(GlyphIndex(glyph));
}

bool KIVOFreeTypeFontReader::SupportsKerning() {
	return mFace && FT_HAS_KERNING(mFace);
}

void KIVOFreeTypeFontReader::OpenFont(KIVOFont& font) {
	// Closing first also matters for the bytes: an open face reads straight from mFaceBytes, which
	// AffirmFaceBytes may replace.
	CloseFont();
	if (FT_New_Library(&gFTMemory, &mLibrary) != 0) {
		mLibrary = nullptr;
		return;
	}
	// A library made with FT_New_Library starts without font drivers or rasterizers, so no face
	// could open before this.
	FT_Add_Default_Modules(mLibrary);
	if (AffirmFaceBytes(font.GetFilename()) &&
		FT_New_Memory_Face(mLibrary, mFaceBytes.data(), static_cast<FT_Long>(mFaceBytes.size()), 0, &mFace) == 0) {
		// The stamp changes only when the bytes were read again, so reopening the same file keeps
		// its list.
		if (mKernStamp != mFaceStamp) ListKernPairs();
		return;
	}
	mFace = nullptr;
	CloseFont();
	qx_fprintf(qx_stderr, "Error loading font: %s\n", font.GetFilename());
}

bool KIVOFreeTypeFontReader::AffirmFaceBytes(const char* filename) {
	qx_stat_info info;
	if (qx_stat(filename, &info) != 0 || !info.exists || info.is_dir) return false;
	const std::string path = QXVfsFileSystem::Get().GetAbsoluteFilePath(filename);
	if (mFaceStamp && path == mFacePath && info.full_size == mFaceSize && info.time_modified == mFaceTime) return true;

	// From here until the read succeeds there is no valid face: a failure below leaves the stamp
	// at 0, and the next call tries the file again.
	mFaceStamp = 0;
	std::vector<FT_Byte>().swap(mFaceBytes);
	if (info.full_size > MAX_FACE_BYTES) return false;
	QXVfsHandle* file = qx_fopen(filename, "rb");
	if (!file) return false;
	std::vector<FT_Byte> bytes(static_cast<size_t>(info.full_size));
	const size_t read = bytes.empty() ? 0 : qx_fread(bytes.data(), 1, bytes.size(), file);
	qx_fclose(file);
	if (read != bytes.size()) return false;

	static uint32_t sLastStamp = 0;
	// 0 means no face, so a counter that wraps from 0xFFFFFFFF to 0 is stepped once more, to 1.
	mFaceStamp = ++sLastStamp ? sLastStamp : ++sLastStamp;
	mFaceBytes.swap(bytes);
	mFacePath = path;
	mFaceSize = info.full_size;
	mFaceTime = info.time_modified;
	return true;
}

// Needs an open face. A stamp that differs means the kept index belongs to another face, or was
// never asked for; a character the face lacks is kept as index 0.
FT_UInt KIVOFreeTypeFontReader::GlyphIndex(KIVOGlyph& glyph) {
	if (glyph.mReaderStamp != mFaceStamp) {
		glyph.mReaderIndex = FT_Get_Char_Index(mFace, glyph.mCode);
		glyph.mReaderStamp = mFaceStamp;
	}
	return glyph.mReaderIndex;
}

void KIVOFreeTypeFontReader::ListKernPairs() {
	// Stamped before any of the returns below, so a face without a usable list is not parsed again
	// on each pass.
	mKernStamp = mFaceStamp;
	mKernListed = false;
	std::vector<uint32_t>().swap(mKernPairs);
	std::vector<bool>().swap(mKernLefts);
	std::vector<bool>().swap(mKernRights);
	if (!FT_HAS_KERNING(mFace)) return;
	// later versions can kern from the glyph positioning table too
	FT_Int major = 0, minor = 0, patch = 0;
	FT_Library_Version(mLibrary, &major, &minor, &patch);
	// 2.13.2 goes on to read the table; 2.13.3 and 2.14 return and leave each pair to FreeType.
	if (major != 2 || minor > 13 || (minor == 13 && patch >= 3)) return;
	FT_ULong length = 0;
	// With no buffer and a length of 0, FreeType only reports the table's length. Four bytes are
	// the least that hold the version and the sub-table count.
	if (FT_Load_Sfnt_Table(mFace, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return;
	std::vector<FT_Byte> table(length);
	if (FT_Load_Sfnt_Table(mFace, TTAG_kern, 0, table.data(), &length) != 0) return;

	// Only a table whose sub-tables are all pair lists, each as long as its
	// pairs and within the table, is trusted; anything else leaves every pair
	// to FreeType.
	auto u16 = [&](size_t at) { return static_cast<uint32_t>(table[at] << 8 | table[at + 1]); };
	if (u16(0) != 0) return;
	const uint32_t subtables = u16(2);
	std::vector<uint32_t> pairs;
	size_t at = 4;
	for (uint32_t i = 0; i < subtables; ++i) {
		const size_t headerSize = 14;
		if (at + headerSize > length) return;
		const uint32_t size = u16(at + 2);
		const uint32_t format = u16(at + 4) >> 8;
		const uint32_t count = u16(at + 6);
		// Two pairs, for example, need a size of exactly 14 + 2 * 6 = 26 bytes.
		if (format != 0 || size != headerSize + count * 6u || at + size > length) return;
		// Left index 3 and right index 5 become 0x00030005, so sorting orders by left glyph first,
		// then by right.
		for (size_t pair = at + headerSize; pair < at + size; pair += 6) pairs.push_back(u16(pair) << 16 | u16(pair + 2));
		at += size;
	}
	// tables list their pairs sorted, as FreeType's own search needs
	if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
	mKernLefts.assign(0x10000, false);
	mKernRights.assign(0x10000, false);
	for (uint32_t pair : pairs) {
		mKernLefts[pair >> 16] = true;
		mKernRights[pair & 0xFFFF] = true;
	}
	mKernPairs.swap(pairs);
	// Set last: until now each early return has left the filters off.
	mKernListed = true;
}

bool KIVOFreeTypeFontReader::MayKernFrom(FT_UInt left) const {
	return !mKernListed || (left <= 0xFFFF && mKernLefts[left]);
}

bool KIVOFreeTypeFontReader::MayKern(FT_UInt left, FT_UInt right) const {
	if (!mKernListed) return true;
	// The two flag lookups turn most pairs away before the search. An index above 0xFFFF must stop
	// here, as it would not fit its half of the key.
	if (left > 0xFFFF || right > 0xFFFF || !mKernLefts[left] || !mKernRights[right]) return false;
	return std::binary_search(mKernPairs.begin(), mKernPairs.end(), static_cast<uint32_t>(left << 16 | right));
}

void KIVOFreeTypeFontReader::SetFaceSize(float size) {
	if (!mFace) return;
	// At 72 dpi a point is a pixel, so size 12 becomes 768 units, or 12 pixels; the width of 0
	// means the same as the height.
	FT_Set_Char_Size(mFace, 0, static_cast<FT_F26Dot6>(QXSaturate<uint32_t>(size * 64)), 72, 72);
	const FT_Pos yMin = FT_MulFix(mFace->bbox.yMin, mFace->size->metrics.y_scale);
	const FT_Pos yMax = FT_MulFix(mFace->bbox.yMax, mFace->size->metrics.y_scale);
	// Both edges round down before subtracting: 9.5 above and 2.25 below the baseline give 9 -
	// (-3) = 12 rows.
	mFaceHeight = static_cast<int>((yMax >> 6) - (yMin >> 6));
}

void KIVOFreeTypeFontReader::RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) {
	if (!mFace) return;
	KIVOGlyphCacheBase* cache = font.GetCache();
	const bool dynamic = cache && cache->HasDynamicPages();

	// Embedded bitmaps are refused because the drawing below works on outlines only.
	FT_Load_Glyph(mFace, GlyphIndex(glyph), FT_LOAD_NO_BITMAP);
	FT_GlyphSlot slot = mFace->glyph;
	if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;

	glyph.mWidth = Pixels(slot->metrics.width);
	// The cell takes the height of the whole face at this size, not the glyph's own.
	glyph.mHeight = static_cast<float>(mFaceHeight);
	glyph.mAdvanceX = Pixels(slot->metrics.horiAdvance);
	glyph.mBearingX = Pixels(slot->metrics.horiBearingX);
	glyph.mBearingY = Pixels(slot->metrics.horiBearingY);
	// Without dynamic pages the glyph gets its metrics but no cell or pixels.
	if (!dynamic) return;

	cache->PackGlyph(font, glyph);
	KIVOImage* image = cache->GetGlyphImage(glyph);
	if (!image) return;

	// Scanline y covers [y, y + 1) upwards: the one just under the bearing
	// is the cell's top row.
	SpanTarget target {image, static_cast<int64_t>(glyph.mSrcX) - (slot->metrics.horiBearingX >> 6),
		static_cast<int64_t>(glyph.mSrcY) + (slot->metrics.horiBearingY >> 6) - 1};
	// FreeType's rasterizer covers cells at negative coordinates (ink left of
	// the pen or below the baseline) a few levels apart from the same cells
	// elsewhere; its own glyph rendering moves the outline onto the bitmap's
	// origin first. So do we, by whole pixels, and move the pen back.
	FT_BBox box;
	FT_Outline_Get_CBox(&slot->outline, &box);
	// Clearing the low six bits rounds down to a whole pixel: -100 becomes -128, so the outline
	// moves right by two pixels and the pen left by two.
	const FT_Pos shiftX = box.xMin & ~static_cast<FT_Pos>(63);
	const FT_Pos shiftY = box.yMin & ~static_cast<FT_Pos>(63);
	FT_Outline_Translate(&slot->outline, -shiftX, -shiftY);
	target.mPenX += shiftX >> 6;
	target.mPenY -= shiftY >> 6;
	FT_Raster_Params params {};
	// The direct flag sends spans to the callback instead of filling a bitmap. No clip box is
	// given, so WriteSpans does the clipping to the page.
	params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
	params.gray_spans = WriteSpans;
	params.user = &target;
	FT_Outline_Render(mLibrary, &slot->outline, &params);
}
