// An image's drawing, copying, resampling and conversions.
#include "kivo-sim/gfx/KIVOImage.h"

#include "kivo-sim/gfx/KIVOImageLayout.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXSaturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace KIVOImageLayout;

namespace {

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

} // namespace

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
