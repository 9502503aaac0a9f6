/*
 * Holds a picture in CPU memory as packed rows, with a palette where the pixel format needs one,
 * and exposes it to Lua. Pixel access goes through mBitmap; mData is set when the image owns that
 * memory, so a borrowed buffer is used but not freed. Size and formats are set first, then Alloc
 * derives the byte counts and empties the image if it must refuse. Decoding passes tighter limits
 * first, on side length and total pixels. The static underscore functions unpack Lua arguments,
 * then work on the image itself or fill a new one.
 */
#include "kivo-sim/gfx/KIVOImage.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOScriptBytes.h"
#include "kivo-sim/gfx/KIVOImageLayout.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-vfs/qx_functions.h"

#include <atomic>
#include <cstring>

using namespace KIVOImageLayout;

namespace {

// a setting of the host's, read by every decode
std::atomic<uint64_t> sPixelBudget {KIVOImage::DEFAULT_PIXEL_BUDGET};

// Row bytes of a picture, or more than MAX_BYTES when they do not fit.
uint64_t RowBytes(uint32_t width, uint32_t colorFmt, uint32_t pixelFmt) {
	switch (pixelFmt) {
		case ZKPixel::TRUECOLOR: return static_cast<uint64_t>(width) * QXPackedColor::GetBytesPerPixel(colorFmt);
		// Two pixels share a byte and an odd last one still needs its own: width 5 gives (5 + 1) /
		// 2 = 3 bytes. Widening comes before the addition so that the largest width does not wrap
		// to 0.
		case ZKPixel::INDEX_4: return (static_cast<uint64_t>(width) + 1) / 2;
		case ZKPixel::INDEX_8: return width;
		default: return 0;
	}
}

// A format pair that names no format has pixels of no bytes: a picture in
// it would declare a size and hold nothing, so none is made.
bool NamesAFormat(uint32_t colorFmt, uint32_t pixelFmt) {
	return QXPackedColor::GetBytesPerPixel(colorFmt) != 0 && pixelFmt < KIVOImage::NO_PIXEL_FORMAT;
}

uint32_t NextPow2(uint32_t value) {
	if (value == 0) return 0;
	// Rounds up by doubling: for 5 it goes 1, 2, 4, 8. The loop stops at 0x80000000 because one
	// more shift would give 0, which is below value, and the loop would never end.
	uint32_t pow2 = 1;
	while (pow2 < value && pow2 < 0x80000000u) pow2 <<= 1;
	return pow2;
}

bool IsPow2(uint32_t value) {
	// Subtracting 1 flips the lowest set bit and the zeros under it, so a single set bit leaves
	// nothing: 8 & 7 is 0, but 6 & 5 is 4. Zero passes too, in line with NextPow2, which keeps it
	// at 0.
	return (value & (value - 1)) == 0;
}

// Pushes a new image the filler made, or nothing when it could not be bound.
template <typename FILLER>
int PushNewImage(KIVOLuaState& state, FILLER fill) {
	// Pushing comes before filling, so a script gets its image object even when the filler cannot
	// make a picture. The push also takes the next stack slot: a filler that looked there for an
	// omitted optional argument would find the new image, so callers read their arguments
	// beforehand.
	KIVOImage* image = KIVOLuaObject::PushNew<KIVOImage>(state);
	if (!image) return 0;
	fill(*image);
	return 1;
}

} // namespace

KIVOImage::KIVOImage() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOImage::~KIVOImage() {
	Clear();
}

KIVOLuaClass* KIVOImage::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOImage>::Get();
}

void KIVOImage::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOImage>::Get();
}

void KIVOImage::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"FILTER_LINEAR", FILTER_LINEAR},
		{"FILTER_NEAREST", FILTER_NEAREST},
		{"POW_TWO", POW_TWO},
		{"QUANTIZE", QUANTIZE},
		{"TRUECOLOR", TRUECOLOR},
		{"PREMULTIPLY_ALPHA", PREMULTIPLY_ALPHA},
		{"PIXEL_FMT_TRUECOLOR", ZKPixel::TRUECOLOR},
		{"PIXEL_FMT_INDEX_4", ZKPixel::INDEX_4},
		{"PIXEL_FMT_INDEX_8", ZKPixel::INDEX_8},
		{"COLOR_FMT_A_8", QXPackedColor::A_8},
		{"COLOR_FMT_RGB_888", QXPackedColor::RGB_888},
		{"COLOR_FMT_RGB_565", QXPackedColor::RGB_565},
		{"COLOR_FMT_RGBA_5551", QXPackedColor::RGBA_5551},
		{"COLOR_FMT_RGBA_4444", QXPackedColor::RGBA_4444},
		{"COLOR_FMT_RGBA_8888", QXPackedColor::RGBA_8888},
	};
	// Index -1 is the top of the Lua stack, so the class table must be there on entry and again
	// after each SetField.
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);
}

void KIVOImage::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"bleedRect", _bleedRect},
		{"compare", _compare},
		{"convertColors", _convertColors},
		{"copy", _copy},
		{"copyBits", _copyBits},
		{"copyRect", _copyRect},
		{"fillCircle", _fillCircle},
		{"fillRect", _fillRect},
		{"getColor32", _getColor32},
		{"getFormat", _getFormat},
		{"getRGBA", _getRGBA},
		{"getSize", _getSize},
		{"init", _init},
		{"load", _load},
		{"loadFromBuffer", _loadFromBuffer},
		{"padToPow2", _padToPow2},
		{"resize", _resize},
		{"resizeCanvas", _resizeCanvas},
		{"setColor32", _setColor32},
		{"setRGBA", _setRGBA},
		{"writePNG", _writePNG},
		{"convertToGrayScale", _convertToGrayScale},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

//================================================================//
// storage
//================================================================//

bool KIVOImage::InitBlank(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt) {
	// The old picture goes first, so a refused size or format leaves the image empty rather than
	// unchanged. Size and formats must be in place before Alloc, which takes no arguments and
	// reads them from the members.
	Clear();
	mWidth = width;
	mHeight = height;
	mColorFormat = colorFmt;
	mPixelFormat = pixelFmt;
	if (!Alloc()) return false;
	ZeroBitmap();
	return true;
}

bool KIVOImage::Alloc() {
	qx_free(mData);
	qx_free(mPalette);
	mData = nullptr;
	mPalette = nullptr;
	mBitmap = nullptr;

	// sizes are 32-bit wherever an image's bytes are counted (uploads, sub
	// images, the script side): a picture whose bytes do not fit is refused
	const uint64_t rowBytes = RowBytes(mWidth, mColorFormat, mPixelFormat);
	// This product can wrap for an enormous row, which is why the test below also checks rowBytes
	// by itself. Once the row is within the 32-bit limit, multiplying it by a 32-bit height fits
	// in 64 bits.
	const uint64_t bitmapBytes = rowBytes * mHeight;
	if (!NamesAFormat(mColorFormat, mPixelFormat) || rowBytes > MAX_BYTES || bitmapBytes > MAX_BYTES) {
		Clear();
		return false;
	}
	// one byte at least, so an image of no pixels still has a picture
	mData = static_cast<uint8_t*>(qx_malloc(bitmapBytes ? bitmapBytes : 1));
	// A size of 0 means the format has no palette, and a null mPalette is then no failure. When
	// one is needed, losing either allocation gives up both, so no half-built image remains.
	const uint32_t paletteSize = GetPaletteSize();
	if (paletteSize) {
		mPalette = static_cast<uint8_t*>(qx_malloc(paletteSize));
		if (mPalette) memset(mPalette, 0, paletteSize);
	}
	if (!mData || (paletteSize && !mPalette)) {
		Clear();
		return false;
	}
	mBitmap = mData;
	return true;
}

// Frees what the image owns but merely drops mBitmap, which either aliases mData or points into a
// caller's buffer. Size and formats are reset as well, or the image would go on describing a
// picture that is gone.
void KIVOImage::Clear() {
	qx_free(mData);
	qx_free(mPalette);
	mData = nullptr;
	mPalette = nullptr;
	mBitmap = nullptr;
	mPixelFormat = NO_PIXEL_FORMAT;
	mColorFormat = NO_COLOR_FORMAT;
	mWidth = 0;
	mHeight = 0;
}

void KIVOImage::ZeroBitmap() {
	if (mBitmap) memset(mBitmap, 0, GetBitmapSize());
	if (mPalette) memset(mPalette, 0, GetPaletteSize());
}

// With copy set, the pixels go into memory of the image's own. Without it the image borrows the
// buffer, which must stay alive as long as the image uses it, and WritePixel then writes into it
// despite the const parameter. Either way the buffer must supply row bytes times height with no
// gaps between rows, and it must not be this image's own storage, which Clear frees first.
bool KIVOImage::InitFromBitmap(const void* bitmap, uint32_t width, uint32_t height, uint32_t colorFmt, bool copy) {
	Clear();
	if (!bitmap) return false;
	mWidth = width;
	mHeight = height;
	mColorFormat = colorFmt;
	mPixelFormat = ZKPixel::TRUECOLOR;
	if (copy) {
		if (!Alloc()) return false;
		memcpy(mBitmap, bitmap, GetBitmapSize());
		return true;
	}
	// Nothing is allocated on this path, so the format and size tests that Alloc would make are
	// repeated here.
	const uint64_t rowBytes = RowBytes(width, colorFmt, ZKPixel::TRUECOLOR);
	if (!NamesAFormat(colorFmt, ZKPixel::TRUECOLOR) || rowBytes > MAX_BYTES || rowBytes * height > MAX_BYTES) {
		Clear();
		return false;
	}
	mBitmap = static_cast<uint8_t*>(const_cast<void*>(bitmap));
	return true;
}

void KIVOImage::Copy(const KIVOImage& source) {
	if (&source == this) return;
	if (!source.HasBitmap()) {
		Clear();
		return;
	}
	// InitBlank allocates, so the copy owns its pixels even when the source only borrows them. If
	// it fails, this image is left empty.
	if (!InitBlank(source.mWidth, source.mHeight, source.mColorFormat, source.mPixelFormat)) return;
	memcpy(mBitmap, source.mBitmap, GetBitmapSize());
	if (mPalette && source.mPalette) memcpy(mPalette, source.mPalette, GetPaletteSize());
}

// Hands the buffers over without copying pixels. If source only borrowed its bitmap, mData is null
// and this image becomes a borrower of the same memory.
void KIVOImage::Take(KIVOImage& source) {
	if (&source == this) return;
	Clear();
	mPixelFormat = source.mPixelFormat;
	mColorFormat = source.mColorFormat;
	mWidth = source.mWidth;
	mHeight = source.mHeight;
	mData = source.mData;
	mPalette = source.mPalette;
	mBitmap = source.mBitmap;
	// the source lets go without freeing what it handed over
	source.mData = nullptr;
	source.mPalette = nullptr;
	// With both owning pointers null, this just resets the size, the formats and mBitmap.
	source.Clear();
}

//================================================================//
// pixels
//================================================================//

uint32_t KIVOImage::GetRowSize() const {
	// Alloc and InitFromBitmap refuse rows and bitmaps above MAX_BYTES, so for a picture they
	// accepted neither this narrowing nor the 32-bit product in GetBitmapSize loses anything.
	return static_cast<uint32_t>(RowBytes(mWidth, mColorFormat, mPixelFormat));
}

uint32_t KIVOImage::GetBitmapSize() const {
	return GetRowSize() * mHeight;
}

uint8_t* KIVOImage::GetRowAddr(uint32_t y) const {
	if (!mBitmap) return nullptr;
	// y is not checked here. Callers must keep it below mHeight, as ReadPixel and WritePixel do
	// before asking for a row.
	return mBitmap + static_cast<size_t>(GetRowSize()) * y;
}

size_t KIVOImage::PixelOffset(uint32_t x) const {
	// This works in whole bytes per pixel, so the INDEX_4 case has to be handled before it is
	// called.
	return static_cast<size_t>(x) * BytesPerPixel(mColorFormat, mPixelFormat);
}

bool KIVOImage::IsPow2() const {
	// The leading :: picks the helper at the top of the file. A plain IsPow2 would find this
	// member, which takes no argument.
	return ::IsPow2(mWidth) && ::IsPow2(mHeight);
}

uint32_t KIVOImage::ReadPixel(uint32_t x, uint32_t y) const {
	if (!mBitmap || x >= mWidth || y >= mHeight) return 0;
	const uint8_t* row = GetRowAddr(y);
	if (mPixelFormat == ZKPixel::INDEX_4) {
		// The even pixel sits in the low nibble and the odd one in the high nibble: from byte
		// 0xA3, x = 0 reads 3 and x = 1 reads 10.
		const uint8_t pair = row[x >> 1];
		return (x & 1) ? (pair >> 4) : (pair & 0x0F);
	}
	return QXPackedColor::ReadPacked(row + PixelOffset(x), BytesPerPixel(mColorFormat, mPixelFormat));
}

void KIVOImage::WritePixel(uint32_t x, uint32_t y, uint32_t value) {
	if (!mBitmap || x >= mWidth || y >= mHeight) return;
	uint8_t* row = GetRowAddr(y);
	if (mPixelFormat == ZKPixel::INDEX_4) {
		uint8_t& pair = row[x >> 1];
		const uint8_t nibble = static_cast<uint8_t>(value & 0x0F);
		// Keeps the neighbour's nibble while replacing this one: writing 5 at x = 1 turns 0xA3
		// into 0x53, and at x = 0 into 0xA5.
		pair = (x & 1) ? static_cast<uint8_t>((pair & 0x0F) | (nibble << 4)) : static_cast<uint8_t>((pair & 0xF0) | nibble);
		return;
	}
	QXPackedColor::WritePacked(row + PixelOffset(x), value, BytesPerPixel(mColorFormat, mPixelFormat));
}

uint32_t KIVOImage::GetColor32(uint32_t x, uint32_t y) const {
	if (!mBitmap) return 0;
	// ReadPixel gives the raw stored value: a packed colour for true colour, a palette index
	// otherwise. Out-of-range coordinates give 0, which is then converted or looked up like any
	// other value.
	const uint32_t value = ReadPixel(x, y);
	if (mPixelFormat == ZKPixel::TRUECOLOR) return QXPackedColor::UnpackFromFormat(value, mColorFormat);
	return GetPaletteColor(value);
}

void KIVOImage::SetColor32(uint32_t x, uint32_t y, uint32_t color) {
	// Indexed pictures are left alone, since a colour has no direct meaning as a palette index.
	// WritePixel drops coordinates outside the picture.
	if (mPixelFormat != ZKPixel::TRUECOLOR) return;
	WritePixel(x, y, QXPackedColor::PackForFormat(color, mColorFormat));
}

uint32_t KIVOImage::GetPaletteColor(uint32_t index) const {
	if (!mPalette || index >= GetPaletteCount()) return 0;
	// Palette entries are stored in the image's colour format, not as fixed 32-bit values, so the
	// stride follows it: in RGB_565, at 2 bytes each, entry 3 starts at byte 6.
	return QXPackedColor::ReadRGBA32(mPalette + static_cast<size_t>(index) * QXPackedColor::GetBytesPerPixel(mColorFormat),
		mColorFormat);
}

void KIVOImage::SetPaletteColor(uint32_t index, uint32_t color) {
	if (!mPalette || index >= GetPaletteCount()) return;
	const uint32_t bytes = QXPackedColor::GetBytesPerPixel(mColorFormat);
	QXPackedColor::WritePacked(mPalette + static_cast<size_t>(index) * bytes, QXPackedColor::PackForFormat(color, mColorFormat),
		bytes);
}

uint32_t KIVOImage::GetSubImageSize(QXMetaRect<int> rect) const {
	// Widened before the edges are put in order and subtracted, because the extent of a rectangle
	// spanning the whole int range does not fit in an int.
	Rect64 wide = Widen(rect);
	wide.Bless();
	const uint64_t bits = static_cast<uint64_t>(Width(wide)) * QXPackedColor::GetPixelBits(mPixelFormat, mColorFormat);
	const uint64_t bytes = (bits / 8) * static_cast<uint64_t>(Height(wide));
	// An oversized result is capped at MAX_BYTES rather than cut down to its low 32 bits.
	return bytes > MAX_BYTES ? MAX_BYTES : static_cast<uint32_t>(bytes);
}

void KIVOImage::GetSubImage(QXMetaRect<int> rect, void* buffer) const {
	Rect64 wide = Widen(rect);
	wide.Bless();
	// Returns with the buffer untouched for an extent beyond the limit. Past this test the casts
	// to 32 bits keep the full value.
	if (Width(wide) > MAX_BYTES || Height(wide) > MAX_BYTES) return;
	const uint32_t width = static_cast<uint32_t>(Width(wide));
	const uint32_t height = static_cast<uint32_t>(Height(wide));
	KIVOImage sub;
	// Wraps the caller's buffer without copying, so CopyBitsFrom writes straight into it.
	if (!sub.InitFromBitmap(buffer, width, height, mColorFormat, false)) return;
	// Takes the lower of each pair of edges as the source origin, so a rectangle given with
	// swapped corners starts at the same place as an ordered one.
	sub.CopyBitsFrom(*this, rect.xMin < rect.xMax ? rect.xMin : rect.xMax, rect.yMin < rect.yMax ? rect.yMin : rect.yMax, 0, 0,
		QXSaturate<int>(width), QXSaturate<int>(height));
	// the buffer is the caller's
	sub.Clear();
}

//================================================================//
// decoding helpers
//================================================================//

uint32_t KIVOImage::QuantizedFormat(uint32_t colorFmt, uint32_t transform) {
	// Halves the bytes per pixel of the two 8-bit-per-channel colour formats. The rest, A_8 and
	// the 16-bit ones among them, pass through unchanged even when QUANTIZE is set.
	if (!(transform & QUANTIZE)) return colorFmt;
	if (colorFmt == QXPackedColor::RGBA_8888) return QXPackedColor::RGBA_4444;
	if (colorFmt == QXPackedColor::RGB_888) return QXPackedColor::RGB_565;
	return colorFmt;
}

void KIVOImage::SetPixelBudget(uint64_t pixels) {
	sPixelBudget = pixels;
}

uint64_t KIVOImage::GetPixelBudget() {
	return sPixelBudget;
}

bool KIVOImage::SizeFits(uint32_t width, uint32_t height) {
	if (width > QGL_LARGEST_TEXTURE_SIDE || height > QGL_LARGEST_TEXTURE_SIDE) return false;
	// The budget is read at each call, so a new setting applies from the next check on. It limits
	// script calls to init as well as decoding. The product is formed in 64 bits, as two 32-bit
	// sides can exceed 32.
	return static_cast<uint64_t>(width) * height <= sPixelBudget;
}

bool KIVOImage::DecodeFits(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform) {
	// Limits apply to the padded size, since that is what gets allocated: 1025 x 600 with POW_TWO
	// is judged as 2048 x 1024, or 2097152 pixels instead of 615000.
	if (transform & POW_TWO) {
		width = NextPow2(width);
		height = NextPow2(height);
	}
	if (!SizeFits(width, height)) return false;
	const uint64_t rowBytes = RowBytes(width, colorFmt, pixelFmt);
	// The row is tested first, and the short circuit keeps an oversized row from being multiplied
	// at all.
	return rowBytes <= MAX_BYTES && rowBytes * height <= MAX_BYTES;
}

bool KIVOImage::InitForDecode(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform) {
	// As in InitBlank, the old picture is gone even if the new one is refused. Callers must check
	// the result before writing any rows.
	Clear();
	if (!DecodeFits(width, height, colorFmt, pixelFmt, transform)) return false;
	mWidth = transform & POW_TWO ? NextPow2(width) : width;
	mHeight = transform & POW_TWO ? NextPow2(height) : height;
	mColorFormat = colorFmt;
	mPixelFormat = pixelFmt;
	if (!Alloc()) return false;
	// The picture lands at the top-left and the rest of a padded image is
	// zero. Zeroing what the decoder writes anyway would touch all of a
	// declared picture's memory before a byte of its data is read. A byte
	// shared by the last pixel and the padding (INDEX_4) is zeroed too.
	const size_t rowSize = GetRowSize();
	// Counts the bytes of a row that hold nothing but picture. An INDEX_4 row of width 5 gives 5 /
	// 2 = 2, so the third byte, half pixel and half padding, is cleared; the decoder must
	// therefore write its pixels after this call.
	const size_t written = pixelFmt == ZKPixel::INDEX_4 ? width / 2 : static_cast<size_t>(RowBytes(width, colorFmt, pixelFmt));
	for (uint32_t y = 0; y < mHeight; ++y) {
		// Rows below the picture are cleared from their first byte. In RGBA_8888, width 5 padded
		// to 8 gives 32-byte rows with 20 written, so 12 are cleared; without padding start equals
		// rowSize and nothing is.
		const size_t start = y < height ? written : 0;
		if (start < rowSize) memset(GetRowAddr(y) + start, 0, rowSize - start);
	}
	return true;
}

//================================================================//
// script methods
//================================================================//

int KIVOImage::_bleedRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	self->BleedRect(state.ReadValue<int>(2, 0), state.ReadValue<int>(3, 0), state.ReadValue<int>(4, 0), state.ReadValue<int>(5, 0));
	return 0;
}

int KIVOImage::_compare(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UU");
	if (!self) return 0;
	KIVOImage* other = state.GetLuaObject<KIVOImage>(2, true);
	// An argument that yields no image compares as false, so the script still gets a boolean.
	state.Push(other ? self->Compare(*other) : false);
	return 1;
}

int KIVOImage::_convertColors(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UN");
	if (!self) return 0;
	const uint32_t colorFmt = state.ReadValue<uint32_t>(2, QXPackedColor::RGBA_8888);
	// The converted picture goes into a new image that is returned to the script, with self as the
	// source.
	return PushNewImage(state, [&](KIVOImage& image) { image.ConvertColors(*self, colorFmt); });
}

int KIVOImage::_copy(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	return PushNewImage(state, [&](KIVOImage& image) { image.Copy(*self); });
}

int KIVOImage::_copyBits(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UUNNNNNN");
	if (!self) return 0;
	KIVOImage* source = state.GetLuaObject<KIVOImage>(2, true);
	if (!source) return 0;
	// Stack slots 3 to 8 are passed on in the order the script gave them, with slot 2 as the
	// source image.
	self->CopyBitsFrom(*source, state.ReadValue<int>(3, 0), state.ReadValue<int>(4, 0), state.ReadValue<int>(5, 0),
		state.ReadValue<int>(6, 0), state.ReadValue<int>(7, 0), state.ReadValue<int>(8, 0));
	return 0;
}

int KIVOImage::_copyRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UUNNNNNN");
	if (!self) return 0;
	KIVOImage* source = state.GetLuaObject<KIVOImage>(2, true);
	if (!source) return 0;
	const QXMetaRect<int> srcRect = state.GetRect<int>(3);
	// Only this copy has its edges put in order, to get extents that are not negative. CopyRect
	// still receives srcRect as the script gave it.
	Rect64 srcSize = Widen(srcRect);
	srcSize.Bless();
	const int destXMin = state.ReadValue<int>(7, 0);
	const int destYMin = state.ReadValue<int>(8, 0);
	QXMetaRect<int> destRect;
	// Without slots 9 and 10 the destination takes the source's size, so nothing is scaled: source
	// x from 10 to 30 with destXMin 5 gives a right edge of 5 + 20 = 25. The sum is made outside
	// int and saturated, so a far-off origin cannot overflow.
	destRect.Init(destXMin, destYMin, state.ReadValue<int>(9, QXSaturate<int>(static_cast<double>(destXMin + Width(srcSize)))),
		state.ReadValue<int>(10, QXSaturate<int>(static_cast<double>(destYMin + Height(srcSize)))));
	self->CopyRect(*source, srcRect, destRect, state.ReadValue<uint32_t>(11, FILTER_LINEAR));
	return 0;
}

int KIVOImage::_fillCircle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNN");
	if (!self) return 0;
	// The colour starts at slot 5, after centre and radius. Components left out default to 0,
	// alpha included, so a script must pass alpha to draw something opaque.
	self->FillCircle(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f), state.ReadValue<float>(4, 0.0f),
		state.ReadColor32(5, 0.0f, 0.0f, 0.0f, 0.0f));
	return 0;
}

int KIVOImage::_fillRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNNN");
	if (!self) return 0;
	self->FillRect(state.GetRect<int>(2), state.ReadColor32(6, 0.0f, 0.0f, 0.0f, 0.0f));
	return 0;
}

int KIVOImage::_getColor32(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	state.Push(self->GetColor32(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0)));
	return 1;
}

int KIVOImage::_getFormat(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	state.Push(self->mColorFormat);
	return 1;
}

int KIVOImage::_getRGBA(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	QXColorVec color;
	// The colour is unpacked into separate components, and the 4 returned must match the number of
	// pushes below.
	color.FromPackedRGBA(self->GetColor32(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0)));
	state.Push(color.r);
	state.Push(color.g);
	state.Push(color.b);
	state.Push(color.a);
	return 4;
}

int KIVOImage::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	state.Push(self->mWidth);
	state.Push(self->mHeight);
	return 2;
}

int KIVOImage::_init(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	const uint32_t width = state.ReadValue<uint32_t>(2, 0);
	const uint32_t height = state.ReadValue<uint32_t>(3, 0);
	const uint32_t colorFmt = state.ReadValue<uint32_t>(4, QXPackedColor::RGBA_8888);
	// refused before anything changes: a picture this large would take
	// gigabytes and minutes to clear
	if (NamesAFormat(colorFmt, ZKPixel::TRUECOLOR) && !SizeFits(width, height)) {
		KIVOLogPrintf("KIVOImage: no picture of %u x %u: it is too large\n", width, height);
		return 0;
	}
	// Success is silent. On failure the previous picture is already gone, unlike the size refusal
	// above, which leaves it in place. An unknown format skips that earlier test so that the
	// message chosen here names the format and not the size.
	if (self->InitBlank(width, height, colorFmt, ZKPixel::TRUECOLOR)) return 0;
	if (!NamesAFormat(colorFmt, ZKPixel::TRUECOLOR)) {
		KIVOLogPrintf("KIVOImage: no picture in colour format %u: there is no such format\n", colorFmt);
	} else {
		KIVOLogPrintf("KIVOImage: no picture of %u x %u: it is too large\n", width, height);
	}
	return 0;
}

int KIVOImage::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "US");
	if (!self) return 0;
	self->LoadFromFile(state.ReadValue<const char*>(2, ""), state.ReadValue<uint32_t>(3, 0));
	return 0;
}

int KIVOImage::_loadFromBuffer(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UU");
	if (!self) return 0;
	const uint32_t transform = state.ReadValue<uint32_t>(3, 0);
	// The lambda captures transform and self by reference, so it has to run before Read returns.
	KIVOScriptBytes::Read(state, 2, KIVOScriptBytes::DATA_BUFFER,
		[&](QXStream& stream) { self->LoadFromStream(stream, transform); });
	return 0;
}

int KIVOImage::_padToPow2(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	QXMetaRect<int> rect;
	// Each side is rounded up on its own: 100 x 60 gives a canvas from 0, 0 to 128, 64. Saturation
	// matters for a side of 0x80000000, which is one more than an int can hold.
	rect.Init(0, 0, QXSaturate<int>(NextPow2(self->mWidth)), QXSaturate<int>(NextPow2(self->mHeight)));
	return PushNewImage(state, [&](KIVOImage& image) { image.ResizeCanvas(*self, rect); });
}

int KIVOImage::_resize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	const uint32_t width = state.ReadValue<uint32_t>(2, 0);
	const uint32_t height = state.ReadValue<uint32_t>(3, 0);
	// Read ahead of the push: when the script omits the filter, slot 4 is where the new image
	// lands.
	const uint32_t filter = state.ReadValue<uint32_t>(4, FILTER_LINEAR);
	return PushNewImage(state, [&](KIVOImage& image) {
		// The new image takes over both formats of self. If the size is refused, the script
		// receives an empty image instead of nil.
		if (!image.InitBlank(width, height, self->mColorFormat, self->mPixelFormat)) return;
		image.CopyRect(*self, ImageBounds(*self), ImageBounds(image), filter);
	});
}

int KIVOImage::_resizeCanvas(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	QXMetaRect<int> rect;
	// Four numbers are read as a full rectangle, whose origin may differ from 0, 0. With fewer,
	// slots 2 and 3 are the width and height of a canvas anchored at the origin.
	if (state.HasNumberAt(4) && state.HasNumberAt(5)) {
		rect = state.GetRect<int>(2);
	} else {
		rect.Init(0, 0, state.ReadValue<int>(2, 0), state.ReadValue<int>(3, 0));
	}
	return PushNewImage(state, [&](KIVOImage& image) { image.ResizeCanvas(*self, rect); });
}

int KIVOImage::_setColor32(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNN");
	if (!self) return 0;
	// Slot 4 is one packed colour, the same form that getColor32 returns, so a value read from one
	// pixel can be written to another.
	self->SetColor32(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, 0));
	return 0;
}

int KIVOImage::_setRGBA(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNNNN");
	if (!self) return 0;
	// Alpha defaults to 1 here, unlike in the fill methods, so a script that passes only red,
	// green and blue gets an opaque pixel.
	self->SetColor32(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0), state.ReadColor32(4, 0.0f, 0.0f, 0.0f, 1.0f));
	return 0;
}

int KIVOImage::_writePNG(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "US");
	if (!self) return 0;
	self->WritePNG(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOImage::_convertToGrayScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	// Changes self in place and returns nothing, whereas convertColors leaves its result in a new
	// image.
	self->ConvertToGrayScale();
	return 0;
}
