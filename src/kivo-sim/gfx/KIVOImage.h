#ifndef KIVO_IMAGE_H
#define KIVO_IMAGE_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"

#include <cstddef>
#include <cstdint>

class QXStream;

// The CPU-side bitmap: rows top to bottom with no padding, in one of three
// pixel formats, with a palette for the indexed ones. Scripts edit and
// resample it; textures upload it; PNG and JPEG files load into it.
// KIVOImage.cpp holds the storage, pixels, decoding limits and script
// methods; KIVOImageOperations.cpp the drawing, copying, resampling and
// conversions; KIVOImageFile.cpp the PNG and JPEG files.
class KIVOImage : public virtual KIVOLuaObject {
public:
	// pixel format of an image with no picture
	static constexpr uint32_t NO_PIXEL_FORMAT = 3;
	// colour format of an image with no picture
	static constexpr uint32_t NO_COLOR_FORMAT = 6;

	// transform flags of a decode
	static constexpr uint32_t POW_TWO = 0x01;
	static constexpr uint32_t QUANTIZE = 0x02;
	static constexpr uint32_t TRUECOLOR = 0x04;
	static constexpr uint32_t PREMULTIPLY_ALPHA = 0x08;

	static constexpr uint32_t FILTER_LINEAR = 0;
	static constexpr uint32_t FILTER_NEAREST = 1;

	KIVOImage();
	~KIVOImage() override;
	KIVOImage(const KIVOImage&) = delete;
	KIVOImage& operator=(const KIVOImage&) = delete;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOImage"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// storage; each refuses a picture whose bytes do not fit 32 bits (or
	// cannot be had) by leaving the image empty, and answers whether it has one
	bool InitBlank(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt);
	bool Alloc();
	void Clear();
	// Copies, or borrows without owning, a truecolour bitmap of the size.
	bool InitFromBitmap(const void* bitmap, uint32_t width, uint32_t height, uint32_t colorFmt, bool copy);
	void Copy(const KIVOImage& source);
	// Takes over the source's fields and storage, leaving it empty.
	void Take(KIVOImage& source);
	void ConvertColors(const KIVOImage& source, uint32_t colorFmt);
	void ZeroBitmap();

	// pixels and palette
	uint32_t GetColor32(uint32_t x, uint32_t y) const;
	void SetColor32(uint32_t x, uint32_t y, uint32_t color);
	uint32_t ReadPixel(uint32_t x, uint32_t y) const;
	void WritePixel(uint32_t x, uint32_t y, uint32_t value);
	uint32_t GetPaletteColor(uint32_t index) const;
	void SetPaletteColor(uint32_t index, uint32_t color);

	uint8_t* GetRowAddr(uint32_t y) const;
	uint32_t GetRowSize() const;
	uint32_t GetBitmapSize() const;
	uint32_t GetPaletteCount() const { return QXPackedColor::GetPaletteCount(mPixelFormat, mColorFormat); }
	uint32_t GetPaletteSize() const { return QXPackedColor::GetPaletteSize(mPixelFormat, mColorFormat); }
	uint8_t* GetBitmap() const { return mBitmap; }
	const uint8_t* GetPalette() const { return mPalette; }
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	uint32_t GetColorFormat() const { return mColorFormat; }
	uint32_t GetPixelFormat() const { return mPixelFormat; }
	bool HasBitmap() const { return mBitmap != nullptr; }
	bool IsPow2() const;

	// Bytes of a tightly packed truecolour copy of the rectangle, and that copy.
	uint32_t GetSubImageSize(QXMetaRect<int> rect) const;
	void GetSubImage(QXMetaRect<int> rect, void* buffer) const;

	// operations; they report nothing and leave the image as it was when
	// formats differ, rectangles miss or there is no picture
	void CopyBitsFrom(const KIVOImage& source, int srcX, int srcY, int destX, int destY, int width, int height);
	void CopyRect(const KIVOImage& source, QXMetaRect<int> srcRect, QXMetaRect<int> destRect, uint32_t filter);
	void BleedRect(int xMin, int yMin, int xMax, int yMax);
	void FillRect(QXMetaRect<int> rect, uint32_t color);
	void ClearRect(QXMetaRect<int> rect);
	void FillCircle(float x, float y, float radius, uint32_t color);
	bool Compare(const KIVOImage& other) const;
	bool MipReduce();
	void ResizeCanvas(const KIVOImage& source, QXMetaRect<int> rect);
	void ConvertToGrayScale();

	// files: PNG and JPEG are told apart by their signatures
	void LoadFromFile(const char* filename, uint32_t transform);
	void LoadFromStream(QXStream& stream, uint32_t transform);
	static bool IsPng(QXStream& stream);
	static bool IsJpg(QXStream& stream);
	// False, with the reason logged, when the image cannot be written as a
	// PNG (no picture, no known colour format) or the stream took less than
	// it was given.
	bool WritePNG(QXStream& stream) const;
	bool WritePNG(const char* filename) const;

	// Pictures a file declares, and blank ones a script asks for, are refused
	// before anything is allocated when a side (after POW_TWO) is past what
	// any GL device takes as a texture or they hold more pixels than this
	// budget: a file of a few bytes, or one call, can ask for gigabytes. The
	// host may set another budget.
	static constexpr uint64_t DEFAULT_PIXEL_BUDGET = 16384ull * 16384ull;
	static void SetPixelBudget(uint64_t pixels);
	static uint64_t GetPixelBudget();
	static bool SizeFits(uint32_t width, uint32_t height);

	// For the decoders: the colour format QUANTIZE makes of a decoded one,
	// and an image of a file's size, raised to powers of two by POW_TWO.
	// Only the padding is zeroed: the decoder writes every pixel of the
	// file's size, or fails and the image is cleared.
	static uint32_t QuantizedFormat(uint32_t colorFmt, uint32_t transform);
	bool InitForDecode(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform);
	// Whether InitForDecode takes a file of the size (limits and budget
	// above, bytes within 32 bits), without allocating.
	static bool DecodeFits(uint32_t width, uint32_t height, uint32_t colorFmt, uint32_t pixelFmt, uint32_t transform);

private:
	void FillCircleSpan(int64_t x0, int64_t x1, int64_t y, uint32_t color);
	size_t PixelOffset(uint32_t x) const;

	static int _bleedRect(lua_State* L);
	static int _compare(lua_State* L);
	static int _convertColors(lua_State* L);
	static int _copy(lua_State* L);
	static int _copyBits(lua_State* L);
	static int _copyRect(lua_State* L);
	static int _fillCircle(lua_State* L);
	static int _fillRect(lua_State* L);
	static int _getColor32(lua_State* L);
	static int _getFormat(lua_State* L);
	static int _getRGBA(lua_State* L);
	static int _getSize(lua_State* L);
	static int _init(lua_State* L);
	static int _load(lua_State* L);
	static int _loadFromBuffer(lua_State* L);
	static int _padToPow2(lua_State* L);
	static int _resize(lua_State* L);
	static int _resizeCanvas(lua_State* L);
	static int _setColor32(lua_State* L);
	static int _setRGBA(lua_State* L);
	static int _writePNG(lua_State* L);
	static int _convertToGrayScale(lua_State* L);

	uint32_t mPixelFormat = NO_PIXEL_FORMAT;
	uint32_t mColorFormat = NO_COLOR_FORMAT;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	uint8_t* mData = nullptr;
	uint8_t* mPalette = nullptr;
	// first byte of row 0: mData, or a bitmap the caller lent
	uint8_t* mBitmap = nullptr;
};

#endif
