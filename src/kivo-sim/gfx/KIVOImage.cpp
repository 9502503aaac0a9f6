#include "kivo-sim/gfx/KIVOImage.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOScriptBytes.h"
#include "qx-gfx/qgl.h"
#include "qx-util/QXColorVec.h"
#include "qx-util/QXSaturate.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const uint32_t MAX_BYTES = std::numeric_limits<uint32_t>::max();

// a setting of the host's, read by every decode
std::atomic<uint64_t> sPixelBudget {KIVOImage::DEFAULT_PIXEL_BUDGET};

// Row bytes of a picture, or more than MAX_BYTES when they do not fit.
uint64_t RowBytes(uint32_t width, uint32_t colorFmt, uint32_t pixelFmt) {
	switch (pixelFmt) {
		case ZKPixel::TRUECOLOR: return static_cast<uint64_t>(width) * QXPackedColor::GetBytesPerPixel(colorFmt);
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

uint32_t BytesPerPixel(uint32_t colorFmt, uint32_t pixelFmt) {
	switch (pixelFmt) {
		case ZKPixel::TRUECOLOR: return QXPackedColor::GetBytesPerPixel(colorFmt);
		case ZKPixel::INDEX_8: return 1;
		default: return 0;
	}
}

uint32_t NextPow2(uint32_t value) {
	if (value == 0) return 0;
	uint32_t pow2 = 1;
	while (pow2 < value && pow2 < 0x80000000u) pow2 <<= 1;
	return pow2;
}

bool IsPow2(uint32_t value) {
	return (value & (value - 1)) == 0;
}

using Rect64 = QXMetaRect<int64_t>;

int64_t Floor(float value) {
	return QXSaturate<int64_t>(std::floor(value));
}

// a fraction of a pixel as the 8-bit weight of the mixing helpers; the
// conversion wraps into a byte as the original's did
uint32_t FractionWeight(float fraction) {
	return static_cast<uint32_t>(QXSaturate<int32_t>(fraction * 255.0f)) & 0xFF;
}

uint8_t Channel(uint32_t color, int channel) {
	return static_cast<uint8_t>(color >> (channel * 8));
}

QXMetaRect<int> ImageBounds(const KIVOImage& image) {
	QXMetaRect<int> bounds;
	bounds.Init(0, 0, QXSaturate<int>(image.GetWidth()), QXSaturate<int>(image.GetHeight()));
	return bounds;
}

// Script rectangles may span the whole int range, whose width does not fit an int.
Rect64 Widen(const QXMetaRect<int>& rect) {
	Rect64 wide;
	wide.Init(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	return wide;
}

int64_t Width(const Rect64& rect) {
	return rect.xMax - rect.xMin;
}

int64_t Height(const Rect64& rect) {
	return rect.yMax - rect.yMin;
}

// Cuts from one axis of the other side's rectangle what clipping cut from
// this side's, in proportion: the cut-off start, scaled from this side's size
// to the other's, moves the other's start (its end when mirrored), and the
// other keeps the clipped fraction of its size.
void AdjustForClipping(int64_t rectMin, int64_t rectSize, int64_t clippedMin, int64_t clippedSize, bool flip,
	int64_t& adjustedMin, int64_t& adjustedMax) {

	const float scale = static_cast<float>(clippedSize) / static_cast<float>(rectSize);
	if (!(scale < 1.0f)) return;
	const float otherSize = static_cast<float>(adjustedMax - adjustedMin);
	const int64_t shift = Floor(static_cast<float>(clippedMin - rectMin) * otherSize / static_cast<float>(rectSize));
	const int64_t size = Floor(otherSize * scale);
	if (flip) {
		adjustedMax -= shift;
		adjustedMin = adjustedMax - size;
	} else {
		adjustedMin += shift;
		adjustedMax = adjustedMin + size;
	}
}

// The one adjustment per axis of CopyRect: from this side's clipping to the
// other side's adjusted rectangle.
void AdjustForClipping(const Rect64& rect, const Rect64& clipped, bool xFlip, bool yFlip, Rect64& adjusted) {
	AdjustForClipping(rect.xMin, Width(rect), clipped.xMin, Width(clipped), xFlip, adjusted.xMin, adjusted.xMax);
	AdjustForClipping(rect.yMin, Height(rect), clipped.yMin, Height(clipped), yFlip, adjusted.yMin, adjusted.yMax);
}

// The largest root whose square is at most the value (0 <= value < 2^62).
int64_t FloorSqrt(int64_t value) {
	int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
	while (root > 0 && root * root > value) --root;
	while ((root + 1) * (root + 1) <= value) ++root;
	return root;
}

// The filled midpoint circle, row by row. The midpoint walk steps x up from
// (0, r) while x < y, drawing four spans centred on the centre at each step,
// besides the column through the centre and the centre's row. Before its
// last step the walk's y is the least with x^2 + y(y + 1) >= r^2; the last
// step decides from the step before it. Each row takes the widest span the
// walk draws on it, so any one row is found without walking to it.
class MidpointCircle {
public:
	// A radius below zero draws the column and the centre's row only, as
	// the walk then never starts.
	explicit MidpointCircle(int64_t radius)
		: mRadius(radius), mReach(radius < 0 ? -radius : radius), mSquare(radius * radius) {
		if (radius <= 0) return;
		// the last step: the least x >= 1 with 2x^2 + x >= r^2
		int64_t x = FloorSqrt(mSquare / 2);
		while (x > 1 && 2 * (x - 1) * (x - 1) + (x - 1) >= mSquare) --x;
		while (2 * x * x + x < mSquare) ++x;
		mLastX = std::max<int64_t>(x, 1);
		const int64_t before = LeastY(mLastX - 1);
		mLastY = mLastX * mLastX + before * before - before >= mSquare ? before - 1 : before;
	}

	int64_t Reach() const { return mReach; }

	// Half the width of the span on the row this far from the centre's (at most the reach).
	int64_t HalfWidth(int64_t distance) const {
		int64_t half = distance == 0 ? mReach : 0;
		if (mRadius <= 0) return half;
		// the step with x at this distance draws half-width y here
		if (distance >= 1 && distance <= mLastX) half = std::max(half, YAt(distance));
		// the steps whose y is this distance draw half-width x: the last of them is widest
		if (distance >= mLastY) {
			const int64_t x = distance == mLastY ? mLastX : std::min(LeastX(distance - 1) - 1, mLastX);
			if (x >= 1 && YAt(x) == distance) half = std::max(half, x);
		}
		return half;
	}

private:
	// the least y >= 0 with x^2 + y(y + 1) >= r^2, for 0 <= x <= r
	int64_t LeastY(int64_t x) const {
		const int64_t rest = mSquare - x * x;
		int64_t y = FloorSqrt(rest);
		while (y > 0 && (y - 1) * y >= rest) --y;
		while (y * (y + 1) < rest) ++y;
		return y;
	}

	// the least x >= 0 with x^2 >= r^2 - y(y + 1)
	int64_t LeastX(int64_t y) const {
		const int64_t rest = mSquare - y * (y + 1);
		if (rest <= 0) return 0;
		int64_t x = FloorSqrt(rest);
		if (x * x < rest) ++x;
		return x;
	}

	// the walk's y after the step to x, for 1 <= x <= the last step
	int64_t YAt(int64_t x) const { return x < mLastX ? LeastY(x) : mLastY; }

	int64_t mRadius;
	int64_t mReach;
	int64_t mSquare;
	int64_t mLastX = 0;
	int64_t mLastY = 0;
};

// Pushes a new image the filler made, or nothing when it could not be bound.
template <typename FILLER>
int PushNewImage(KIVOLuaState& state, FILLER fill) {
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
	const uint64_t bitmapBytes = rowBytes * mHeight;
	if (!NamesAFormat(mColorFormat, mPixelFormat) || rowBytes > MAX_BYTES || bitmapBytes > MAX_BYTES) {
		Clear();
		return false;
	}
	// one byte at least, so an image of no pixels still has a picture
	mData = static_cast<uint8_t*>(qx_malloc(bitmapBytes ? bitmapBytes : 1));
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
	if (!InitBlank(source.mWidth, source.mHeight, source.mColorFormat, source.mPixelFormat)) return;
	memcpy(mBitmap, source.mBitmap, GetBitmapSize());
	if (mPalette && source.mPalette) memcpy(mPalette, source.mPalette, GetPaletteSize());
}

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
	source.Clear();
}

void KIVOImage::ConvertColors(const KIVOImage& source, uint32_t colorFmt) {
	if (source.mColorFormat == colorFmt) {
		Copy(source);
		return;
	}
	if (&source == this) {
		KIVOImage converted;
		converted.ConvertColors(source, colorFmt);
		Take(converted);
		return;
	}
	if (!source.HasBitmap()) {
		Clear();
		return;
	}
	if (!InitBlank(source.mWidth, source.mHeight, colorFmt, source.mPixelFormat)) return;
	if (mPixelFormat == ZKPixel::TRUECOLOR) {
		QXPackedColor::ConvertPixels(mBitmap, colorFmt, source.mBitmap, source.mColorFormat, mWidth * mHeight);
		return;
	}
	memcpy(mBitmap, source.mBitmap, GetBitmapSize());
	if (mPalette && source.mPalette) {
		QXPackedColor::ConvertPixels(mPalette, colorFmt, source.mPalette, source.mColorFormat, GetPaletteCount());
	}
}

//================================================================//
// pixels
//================================================================//

uint32_t KIVOImage::GetRowSize() const {
	return static_cast<uint32_t>(RowBytes(mWidth, mColorFormat, mPixelFormat));
}

uint32_t KIVOImage::GetBitmapSize() const {
	return GetRowSize() * mHeight;
}

uint8_t* KIVOImage::GetRowAddr(uint32_t y) const {
	if (!mBitmap) return nullptr;
	return mBitmap + static_cast<size_t>(GetRowSize()) * y;
}

size_t KIVOImage::PixelOffset(uint32_t x) const {
	return static_cast<size_t>(x) * BytesPerPixel(mColorFormat, mPixelFormat);
}

bool KIVOImage::IsPow2() const {
	return ::IsPow2(mWidth) && ::IsPow2(mHeight);
}

uint32_t KIVOImage::ReadPixel(uint32_t x, uint32_t y) const {
	if (!mBitmap || x >= mWidth || y >= mHeight) return 0;
	const uint8_t* row = GetRowAddr(y);
	if (mPixelFormat == ZKPixel::INDEX_4) {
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
		pair = (x & 1) ? static_cast<uint8_t>((pair & 0x0F) | (nibble << 4)) : static_cast<uint8_t>((pair & 0xF0) | nibble);
		return;
	}
	QXPackedColor::WritePacked(row + PixelOffset(x), value, BytesPerPixel(mColorFormat, mPixelFormat));
}

uint32_t KIVOImage::GetColor32(uint32_t x, uint32_t y) const {
	if (!mBitmap) return 0;
	const uint32_t value = ReadPixel(x, y);
	if (mPixelFormat == ZKPixel::TRUECOLOR) return QXPackedColor::UnpackFromFormat(value, mColorFormat);
	return GetPaletteColor(value);
}

void KIVOImage::SetColor32(uint32_t x, uint32_t y, uint32_t color) {
	if (mPixelFormat != ZKPixel::TRUECOLOR) return;
	WritePixel(x, y, QXPackedColor::PackForFormat(color, mColorFormat));
}

uint32_t KIVOImage::GetPaletteColor(uint32_t index) const {
	if (!mPalette || index >= GetPaletteCount()) return 0;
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
	Rect64 wide = Widen(rect);
	wide.Bless();
	const uint64_t bits = static_cast<uint64_t>(Width(wide)) * QXPackedColor::GetPixelBits(mPixelFormat, mColorFormat);
	const uint64_t bytes = (bits / 8) * static_cast<uint64_t>(Height(wide));
	return bytes > MAX_BYTES ? MAX_BYTES : static_cast<uint32_t>(bytes);
}

void KIVOImage::GetSubImage(QXMetaRect<int> rect, void* buffer) const {
	Rect64 wide = Widen(rect);
	wide.Bless();
	if (Width(wide) > MAX_BYTES || Height(wide) > MAX_BYTES) return;
	const uint32_t width = static_cast<uint32_t>(Width(wide));
	const uint32_t height = static_cast<uint32_t>(Height(wide));
	KIVOImage sub;
	if (!sub.InitFromBitmap(buffer, width, height, mColorFormat, false)) return;
	sub.CopyBitsFrom(*this, rect.xMin < rect.xMax ? rect.xMin : rect.xMax, rect.yMin < rect.yMax ? rect.yMin : rect.yMax, 0, 0,
		QXSaturate<int>(width), QXSaturate<int>(height));
	// the buffer is the caller's
	sub.Clear();
}

//================================================================//
// operations
//================================================================//

void KIVOImage::CopyBitsFrom(const KIVOImage& source, int srcX, int srcY, int destX, int destY, int width, int height) {
	if (source.mPixelFormat != mPixelFormat || source.mColorFormat != mColorFormat) return;
	if (!mBitmap || !source.mBitmap) return;

	// 64-bit arithmetic: script positions may sit at either end of the int range
	int64_t sx = srcX;
	int64_t sy = srcY;
	int64_t dx = destX;
	int64_t dy = destY;
	int64_t w = width;
	int64_t h = height;
	if (sx < 0) {
		dx -= sx;
		w += sx;
		sx = 0;
	}
	if (sy < 0) {
		dy -= sy;
		h += sy;
		sy = 0;
	}
	if (sx + w > source.mWidth) w = source.mWidth - sx;
	if (sy + h > source.mHeight) h = source.mHeight - sy;
	if (dx < 0) {
		sx -= dx;
		w += dx;
		dx = 0;
	}
	if (dy < 0) {
		sy -= dy;
		h += dy;
		dy = 0;
	}
	if (dx + w > mWidth) w = mWidth - dx;
	if (dy + h > mHeight) h = mHeight - dy;

	if (w <= 0 || h <= 0) return;
	if (sx >= source.mWidth || sy >= source.mHeight || dx >= mWidth || dy >= mHeight) return;
	if (mPixelFormat == ZKPixel::INDEX_4) return;

	const size_t bytesPerPixel = BytesPerPixel(mColorFormat, mPixelFormat);
	const size_t span = static_cast<size_t>(w) * bytesPerPixel;
	for (int64_t row = 0; row < h; ++row) {
		const uint8_t* from = source.GetRowAddr(static_cast<uint32_t>(sy + row)) + static_cast<size_t>(sx) * bytesPerPixel;
		uint8_t* to = GetRowAddr(static_cast<uint32_t>(dy + row)) + static_cast<size_t>(dx) * bytesPerPixel;
		memmove(to, from, span);
	}
}

void KIVOImage::CopyRect(const KIVOImage& source, QXMetaRect<int> srcRectIn, QXMetaRect<int> destRectIn, uint32_t filter) {
	Rect64 srcRect = Widen(srcRectIn);
	Rect64 destRect = Widen(destRectIn);
	const bool xFlip = srcRect.IsXFlipped() != destRect.IsXFlipped();
	const bool yFlip = srcRect.IsYFlipped() != destRect.IsYFlipped();
	srcRect.Bless();
	destRect.Bless();

	if (!xFlip && !yFlip && source.mPixelFormat == mPixelFormat && source.mColorFormat == mColorFormat &&
		Width(srcRect) == Width(destRect) && Height(srcRect) == Height(destRect)) {
		CopyBitsFrom(source, QXSaturate<int>(srcRect.xMin), QXSaturate<int>(srcRect.yMin), QXSaturate<int>(destRect.xMin),
			QXSaturate<int>(destRect.yMin), QXSaturate<int>(Width(srcRect)), QXSaturate<int>(Height(srcRect)));
		return;
	}
	if (!source.mBitmap || !mBitmap || !source.mWidth || !source.mHeight) return;

	const Rect64 srcBounds = Widen(ImageBounds(source));
	const Rect64 destBounds = Widen(ImageBounds(*this));
	if (!srcRect.Overlap(srcBounds) || !destRect.Overlap(destBounds)) return;

	Rect64 clippedSrc = srcRect;
	srcBounds.Clip(clippedSrc);
	Rect64 clippedDest = destRect;
	destBounds.Clip(clippedDest);

	// what clipping cut from one side is cut from the other in proportion
	Rect64 adjustedSrc = srcRect;
	Rect64 adjustedDest = destRect;
	AdjustForClipping(srcRect, clippedSrc, xFlip, yFlip, adjustedDest);
	AdjustForClipping(destRect, clippedDest, xFlip, yFlip, adjustedSrc);

	Rect64 effectiveSrc;
	Rect64 effectiveDest;
	if (!clippedSrc.Intersect(adjustedSrc, effectiveSrc) || !clippedDest.Intersect(adjustedDest, effectiveDest)) return;

	float xStep = static_cast<float>(Width(effectiveSrc)) / static_cast<float>(Width(effectiveDest));
	float yStep = static_cast<float>(Height(effectiveSrc)) / static_cast<float>(Height(effectiveDest));
	// Pixels sample at their top-left corner; a mirrored copy starts one step
	// in from the far edge, so it samples the same corners in reverse.
	float uStart = static_cast<float>(effectiveSrc.xMin);
	float v = static_cast<float>(effectiveSrc.yMin);
	if (xFlip) {
		uStart = static_cast<float>(effectiveSrc.xMax) - xStep;
		xStep = -xStep;
	}
	if (yFlip) {
		v = static_cast<float>(effectiveSrc.yMax) - yStep;
		yStep = -yStep;
	}

	const int64_t lastColumn = static_cast<int64_t>(source.mWidth) - 1;
	const int64_t lastRow = static_cast<int64_t>(source.mHeight) - 1;
	auto clampTo = [](int64_t value, int64_t last) { return static_cast<uint32_t>(value < 0 ? 0 : (value > last ? last : value)); };

	for (int64_t y = effectiveDest.yMin; y < effectiveDest.yMax; ++y, v += yStep) {
		float u = uStart;
		const uint32_t y0 = clampTo(Floor(v), lastRow);
		const uint32_t y1 = clampTo(static_cast<int64_t>(y0) + 1, lastRow);
		const uint32_t yWeight = FractionWeight(v - static_cast<float>(y0));
		for (int64_t x = effectiveDest.xMin; x < effectiveDest.xMax; ++x, u += xStep) {
			const uint32_t x0 = clampTo(Floor(u), lastColumn);
			const uint32_t x1 = clampTo(static_cast<int64_t>(x0) + 1, lastColumn);
			const uint32_t xWeight = FractionWeight(u - static_cast<float>(x0));
			const uint32_t c00 = source.GetColor32(x0, y0);
			const uint32_t c10 = source.GetColor32(x1, y0);
			const uint32_t c01 = source.GetColor32(x0, y1);
			const uint32_t c11 = source.GetColor32(x1, y1);
			const uint32_t color = (filter == FILTER_LINEAR) ? QXPackedColor::MixBilinearFixed8(c00, c10, c01, c11, xWeight, yWeight)
			                                                 : QXPackedColor::PickNearestFixed8(c00, c10, c01, c11, xWeight, yWeight);
			SetColor32(static_cast<uint32_t>(x), static_cast<uint32_t>(y), color);
		}
	}
}

void KIVOImage::BleedRect(int xMin, int yMin, int xMax, int yMax) {
	if (!mBitmap || mPixelFormat == ZKPixel::INDEX_4) return;
	const int width = QXSaturate<int>(mWidth);
	const int height = QXSaturate<int>(mHeight);
	xMin = xMin < 0 ? 0 : xMin;
	yMin = yMin < 0 ? 0 : yMin;
	xMax = xMax > width ? width : xMax;
	yMax = yMax > height ? height : yMax;
	if (xMin >= xMax || yMin >= yMax) return;

	for (int y = yMin; y < yMax; ++y) {
		if (xMin > 0) WritePixel(xMin - 1, y, ReadPixel(xMin, y));
		if (xMax < width) WritePixel(xMax, y, ReadPixel(xMax - 1, y));
	}

	// the rows take the corners the columns just made
	const int spanMin = xMin > 0 ? xMin - 1 : 0;
	const int spanEnd = xMax < width ? xMax + 1 : width;
	const size_t offset = PixelOffset(spanMin);
	const size_t bytes = PixelOffset(spanEnd) - offset;
	if (yMin > 0) memcpy(GetRowAddr(yMin - 1) + offset, GetRowAddr(yMin) + offset, bytes);
	if (yMax < height) memcpy(GetRowAddr(yMax) + offset, GetRowAddr(yMax - 1) + offset, bytes);
}

void KIVOImage::FillRect(QXMetaRect<int> rect, uint32_t color) {
	if (color == 0) {
		ClearRect(rect);
		return;
	}
	if (mPixelFormat != ZKPixel::TRUECOLOR) return;
	rect.Bless();
	ImageBounds(*this).Clip(rect);
	for (int y = rect.yMin; y < rect.yMax; ++y) {
		for (int x = rect.xMin; x < rect.xMax; ++x) SetColor32(x, y, color);
	}
}

void KIVOImage::ClearRect(QXMetaRect<int> rect) {
	if (!mBitmap) return;
	rect.Bless();
	ImageBounds(*this).Clip(rect);
	if (rect.xMax == rect.xMin || rect.yMax == rect.yMin) return;

	if (mPixelFormat == ZKPixel::INDEX_4) {
		// whole bytes inside the span; an edge pixel sharing its byte with
		// one outside goes by itself
		const int firstWhole = (rect.xMin + 1) / 2;
		const int endWhole = rect.xMax / 2;
		for (int y = rect.yMin; y < rect.yMax; ++y) {
			if (endWhole > firstWhole) memset(GetRowAddr(y) + firstWhole, 0, endWhole - firstWhole);
			if (rect.xMin & 1) WritePixel(rect.xMin, y, 0);
			if (rect.xMax & 1) WritePixel(rect.xMax - 1, y, 0);
		}
		return;
	}
	const size_t offset = PixelOffset(rect.xMin);
	const size_t bytes = PixelOffset(rect.xMax) - offset;
	for (int y = rect.yMin; y < rect.yMax; ++y) memset(GetRowAddr(y) + offset, 0, bytes);
}

// A span with both ends drawn, clipped to the image first so a huge circle
// costs its rows, not its area.
void KIVOImage::FillCircleSpan(int64_t x0, int64_t x1, int64_t y, uint32_t color) {
	if (x0 > x1) std::swap(x0, x1);
	if (y < 0 || y >= mHeight) return;
	const int64_t last = static_cast<int64_t>(mWidth) - 1;
	for (int64_t x = (x0 < 0 ? 0 : x0); x <= (x1 > last ? last : x1); ++x) {
		SetColor32(static_cast<uint32_t>(x), static_cast<uint32_t>(y), color);
	}
}

void KIVOImage::FillCircle(float x, float y, float radius, uint32_t color) {
	if (mPixelFormat != ZKPixel::TRUECOLOR || !mBitmap) return;
	// 64-bit, so centres and radii anywhere in the int range add up safely
	const int64_t cx = QXSaturate<int32_t>(x);
	const int64_t cy = QXSaturate<int32_t>(y);
	const int64_t r = QXSaturate<int32_t>(radius);
	if (cx + r < 0 || cy + r < 0 || cx - r >= mWidth || cy - r >= mHeight) return;

	// only the image's rows are visited, however far the circle reaches
	const MidpointCircle circle(r);
	const int64_t firstRow = std::max<int64_t>(cy - circle.Reach(), 0);
	const int64_t lastRow = std::min<int64_t>(cy + circle.Reach(), static_cast<int64_t>(mHeight) - 1);
	for (int64_t row = firstRow; row <= lastRow; ++row) {
		const int64_t halfWidth = circle.HalfWidth(row < cy ? cy - row : row - cy);
		FillCircleSpan(cx - halfWidth, cx + halfWidth, row, color);
	}
}

bool KIVOImage::Compare(const KIVOImage& other) const {
	if (mWidth != other.mWidth || mHeight != other.mHeight) return false;

	auto histogram = [](const KIVOImage& image, float buckets[4][4]) {
		for (int channel = 0; channel < 4; ++channel) {
			for (int bucket = 0; bucket < 4; ++bucket) buckets[channel][bucket] = 0.0f;
		}
		for (uint32_t y = 0; y < image.mHeight; ++y) {
			for (uint32_t x = 0; x < image.mWidth; ++x) {
				const uint32_t color = image.GetColor32(x, y);
				for (int channel = 0; channel < 4; ++channel) {
					const float value = static_cast<float>(Channel(color, channel)) / 255.0f;
					const float scaled = 4.0f * value - 1.0f;
					buckets[channel][static_cast<int>(scaled > 0.0f ? scaled : 0.0f)] += 1.0f;
				}
			}
		}
		const float pixels = static_cast<float>(image.mWidth) * static_cast<float>(image.mHeight);
		for (int channel = 0; channel < 4; ++channel) {
			for (int bucket = 0; bucket < 4; ++bucket) buckets[channel][bucket] /= pixels;
		}
	};

	float mine[4][4];
	float theirs[4][4];
	histogram(*this, mine);
	histogram(other, theirs);
	float difference = 0.0f;
	for (int channel = 0; channel < 4; ++channel) {
		for (int bucket = 0; bucket < 4; ++bucket) difference += std::fabs(mine[channel][bucket] - theirs[channel][bucket]);
	}
	return difference < 0.02f;
}

bool KIVOImage::MipReduce() {
	if (mWidth == 0 || mHeight == 0) return false;
	if (mWidth < 2 && mHeight < 2) return false;

	const uint32_t evenWidth = mWidth & ~1u;
	const uint32_t evenHeight = mHeight & ~1u;
	KIVOImage next;
	if (evenWidth == 0) {
		if (!next.InitBlank(1, evenHeight / 2, mColorFormat, mPixelFormat)) return false;
		for (uint32_t y = 0; y < evenHeight; y += 2) next.SetColor32(0, y / 2, QXPackedColor::Mean(GetColor32(0, y), GetColor32(0, y + 1)));
	} else if (evenHeight == 0) {
		if (!next.InitBlank(evenWidth / 2, 1, mColorFormat, mPixelFormat)) return false;
		for (uint32_t x = 0; x < evenWidth; x += 2) next.SetColor32(x / 2, 0, QXPackedColor::Mean(GetColor32(x, 0), GetColor32(x + 1, 0)));
	} else {
		if (!next.InitBlank(evenWidth / 2, evenHeight / 2, mColorFormat, mPixelFormat)) return false;
		for (uint32_t y = 0; y < evenHeight; y += 2) {
			for (uint32_t x = 0; x < evenWidth; x += 2) {
				next.SetColor32(x / 2, y / 2,
					QXPackedColor::Mean(GetColor32(x, y), GetColor32(x + 1, y), GetColor32(x, y + 1), GetColor32(x + 1, y + 1)));
			}
		}
	}
	Take(next);
	return true;
}

void KIVOImage::ResizeCanvas(const KIVOImage& source, QXMetaRect<int> rect) {
	if (!source.mBitmap) return;
	rect.Bless();
	const int64_t width = static_cast<int64_t>(rect.xMax) - rect.xMin;
	const int64_t height = static_cast<int64_t>(rect.yMax) - rect.yMin;
	if (width > MAX_BYTES || height > MAX_BYTES) return;

	KIVOImage canvas;
	if (!canvas.InitBlank(static_cast<uint32_t>(width), static_cast<uint32_t>(height), source.mColorFormat, source.mPixelFormat)) return;
	if (canvas.mPalette && source.mPalette) memcpy(canvas.mPalette, source.mPalette, canvas.GetPaletteSize());

	// the part of the canvas the source covers; the rest stays zero
	const int64_t xFrom = std::max<int64_t>(0, -static_cast<int64_t>(rect.xMin));
	const int64_t xEnd = std::min<int64_t>(width, static_cast<int64_t>(source.mWidth) - rect.xMin);
	const int64_t yFrom = std::max<int64_t>(0, -static_cast<int64_t>(rect.yMin));
	const int64_t yEnd = std::min<int64_t>(height, static_cast<int64_t>(source.mHeight) - rect.yMin);
	for (int64_t y = yFrom; y < yEnd; ++y) {
		const uint32_t sourceY = static_cast<uint32_t>(y + rect.yMin);
		if (source.mPixelFormat == ZKPixel::INDEX_4) {
			// nibbles do not move as whole bytes when the shift is odd
			for (int64_t x = xFrom; x < xEnd; ++x) {
				canvas.WritePixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y), source.ReadPixel(static_cast<uint32_t>(x + rect.xMin), sourceY));
			}
			continue;
		}
		if (xEnd <= xFrom) continue;
		const size_t from = source.PixelOffset(static_cast<uint32_t>(xFrom + rect.xMin));
		const size_t to = canvas.PixelOffset(static_cast<uint32_t>(xFrom));
		memcpy(canvas.GetRowAddr(static_cast<uint32_t>(y)) + to, source.GetRowAddr(sourceY) + from,
			canvas.PixelOffset(static_cast<uint32_t>(xEnd - xFrom)));
	}
	Take(canvas);
}

void KIVOImage::ConvertToGrayScale() {
	if (mPixelFormat != ZKPixel::TRUECOLOR) return;
	for (uint32_t y = 0; y < mHeight; ++y) {
		for (uint32_t x = 0; x < mWidth; ++x) {
			QXColorVec color;
			color.FromPackedRGBA(GetColor32(x, y));
			const float grey = 0.21f * color.r + 0.71f * color.g + 0.07f * color.b;
			SetColor32(x, y, QXPackedColor::PackFloatRGBA(grey, grey, grey, color.a));
		}
	}
}

//================================================================//
// decoding helpers
//================================================================//

uint32_t KIVOImage::QuantizedFormat(uint32_t colorFmt, uint32_t transform) {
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
	return static_cast<uint64_t>(width) * height <= sPixelBudget;
}

bool KIVOImage::DecodeFits(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform) {
	if (transform & POW_TWO) {
		width = NextPow2(width);
		height = NextPow2(height);
	}
	if (!SizeFits(width, height)) return false;
	const uint64_t rowBytes = RowBytes(width, colorFmt, pixelFmt);
	return rowBytes <= MAX_BYTES && rowBytes * height <= MAX_BYTES;
}

bool KIVOImage::InitForDecode(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform) {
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
	const size_t written = pixelFmt == ZKPixel::INDEX_4 ? width / 2 : static_cast<size_t>(RowBytes(width, colorFmt, pixelFmt));
	for (uint32_t y = 0; y < mHeight; ++y) {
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
	state.Push(other ? self->Compare(*other) : false);
	return 1;
}

int KIVOImage::_convertColors(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UN");
	if (!self) return 0;
	const uint32_t colorFmt = state.ReadValue<uint32_t>(2, QXPackedColor::RGBA_8888);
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
	Rect64 srcSize = Widen(srcRect);
	srcSize.Bless();
	const int destXMin = state.ReadValue<int>(7, 0);
	const int destYMin = state.ReadValue<int>(8, 0);
	QXMetaRect<int> destRect;
	destRect.Init(destXMin, destYMin, state.ReadValue<int>(9, QXSaturate<int>(static_cast<double>(destXMin + Width(srcSize)))),
		state.ReadValue<int>(10, QXSaturate<int>(static_cast<double>(destYMin + Height(srcSize)))));
	self->CopyRect(*source, srcRect, destRect, state.ReadValue<uint32_t>(11, FILTER_LINEAR));
	return 0;
}

int KIVOImage::_fillCircle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNN");
	if (!self) return 0;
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
	KIVOScriptBytes::Read(state, 2, KIVOScriptBytes::DATA_BUFFER,
		[&](QXStream& stream) { self->LoadFromStream(stream, transform); });
	return 0;
}

int KIVOImage::_padToPow2(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "U");
	if (!self) return 0;
	QXMetaRect<int> rect;
	rect.Init(0, 0, QXSaturate<int>(NextPow2(self->mWidth)), QXSaturate<int>(NextPow2(self->mHeight)));
	return PushNewImage(state, [&](KIVOImage& image) { image.ResizeCanvas(*self, rect); });
}

int KIVOImage::_resize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	const uint32_t width = state.ReadValue<uint32_t>(2, 0);
	const uint32_t height = state.ReadValue<uint32_t>(3, 0);
	const uint32_t filter = state.ReadValue<uint32_t>(4, FILTER_LINEAR);
	return PushNewImage(state, [&](KIVOImage& image) {
		if (!image.InitBlank(width, height, self->mColorFormat, self->mPixelFormat)) return;
		image.CopyRect(*self, ImageBounds(*self), ImageBounds(image), filter);
	});
}

int KIVOImage::_resizeCanvas(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNN");
	if (!self) return 0;
	QXMetaRect<int> rect;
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
	self->SetColor32(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, 0));
	return 0;
}

int KIVOImage::_setRGBA(lua_State* L) {
	KIVOLuaState state(L);
	KIVOImage* self = KIVOLogMgr::LuaSetup<KIVOImage>(state, "UNNNNN");
	if (!self) return 0;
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
	self->ConvertToGrayScale();
	return 0;
}
