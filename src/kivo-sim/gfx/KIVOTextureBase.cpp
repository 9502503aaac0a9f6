/*
 * Owns the GL texture named by mGLTexID and fills it from a decoded picture or from PVR bytes. The
 * CreateFrom methods make the texture, upload its levels and log its memory; OnActivate binds it
 * and sends the filter and wrap modes while mIsDirty is set. OnQueueGPUDelete and
 * OnForgetGPUObject log the memory as freed and zero the name. The device's total balances only if
 * each logged allocation is later freed with the same mTextureSize. mGLInternalFormat and
 * mGLPixelType remember the upload format, so that UpdateFromImage can tell whether new pixels
 * fit.
 */
#include "kivo-sim/gfx/KIVOTextureBase.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOPvrHeader.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"

#include <vector>

namespace {

// The minifying filters that read smaller levels. CreateFromImage uploads a mipmap chain only for
// these.
bool IsMipmapFilter(uint32_t filter) {
	return filter == QGL_LINEAR_MIPMAP_LINEAR || filter == QGL_LINEAR_MIPMAP_NEAREST || filter == QGL_NEAREST_MIPMAP_LINEAR ||
		filter == QGL_NEAREST_MIPMAP_NEAREST;
}

// The GL format and type of a truecolour picture; false for the colour
// formats GL ES takes no plain upload of here.
bool GetImageUpload(const KIVOImage& image, uint32_t& format, uint32_t& type) {
	if (image.GetPixelFormat() != ZKPixel::TRUECOLOR) return false;
	// RGB_888 and RGB_565 share the format QGL_RGB and differ in type alone, so both values must
	// be compared to tell two uploads apart.
	switch (image.GetColorFormat()) {
		case QXPackedColor::A_8: format = QGL_ALPHA, type = QGL_PIXEL_TYPE_UNSIGNED_BYTE; return true;
		case QXPackedColor::RGB_888: format = QGL_RGB, type = QGL_PIXEL_TYPE_UNSIGNED_BYTE; return true;
		case QXPackedColor::RGB_565: format = QGL_RGB, type = QGL_UNSIGNED_SHORT_5_6_5; return true;
		case QXPackedColor::RGBA_4444: format = QGL_RGBA, type = QGL_UNSIGNED_SHORT_4_4_4_4; return true;
		case QXPackedColor::RGBA_8888: format = QGL_RGBA, type = QGL_PIXEL_TYPE_UNSIGNED_BYTE; return true;
		// A false return leaves format and type as the caller set them.
		default: return false;
	}
}

} // namespace

KIVOTextureBase::KIVOTextureBase() {
	BeginRTTI<KIVOTextureBase>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	ExtendRTTI<KIVOGfxResource>(this);
	EndRTTI();
}

KIVOTextureBase::~KIVOTextureBase() {
	// the kinds of texture purge their own CPU side first; this lets go of
	// whatever GL texture is left
	Purge();
	// The device must not keep a pointer to a destroyed texture. It may already be gone at this
	// point, hence Find and the null test.
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->ForgetTexture(this);
}

bool KIVOTextureBase::ApplyGfxState() {
	return KIVOGfxDevice::Get()->BindTexture(this);
}

void KIVOTextureBase::FillClassTable(KIVOLuaState& state) {
	KIVOGfxResource::FillClassTable(state);
	state.SetField(-1, "GL_LINEAR", static_cast<uint32_t>(QGL_LINEAR));
	state.SetField(-1, "GL_LINEAR_MIPMAP_LINEAR", static_cast<uint32_t>(QGL_LINEAR_MIPMAP_LINEAR));
	state.SetField(-1, "GL_LINEAR_MIPMAP_NEAREST", static_cast<uint32_t>(QGL_LINEAR_MIPMAP_NEAREST));
	state.SetField(-1, "GL_NEAREST", static_cast<uint32_t>(QGL_NEAREST));
	state.SetField(-1, "GL_NEAREST_MIPMAP_LINEAR", static_cast<uint32_t>(QGL_NEAREST_MIPMAP_LINEAR));
	state.SetField(-1, "GL_NEAREST_MIPMAP_NEAREST", static_cast<uint32_t>(QGL_NEAREST_MIPMAP_NEAREST));
	// buffer formats of frame-buffer textures
	state.SetField(-1, "GL_RGBA4", static_cast<uint32_t>(QGL_RGBA4));
	state.SetField(-1, "GL_RGB5_A1", static_cast<uint32_t>(QGL_RGB5_A1));
	state.SetField(-1, "GL_DEPTH_COMPONENT16", static_cast<uint32_t>(QGL_DEPTH_COMPONENT16));
	state.SetField(-1, "GL_STENCIL_INDEX8", static_cast<uint32_t>(QGL_STENCIL_INDEX8));
	state.SetField(-1, "GL_RGBA8", static_cast<uint32_t>(QGL_RGBA8));
}

void KIVOTextureBase::FillInterfaceTable(KIVOLuaState& state) {
	KIVOGfxResource::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getSize", _getSize},
		{"release", _release},
		{"setFilter", _setFilter},
		{"setWrap", _setWrap},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOTextureBase::OnActivate() {
	// An unbuilt texture binds nothing and keeps mIsDirty, so its modes are sent once it has been
	// built.
	if (!mGLTexID) return;
	qglBindTexture(mGLTexID);
	if (!mIsDirty) return;
	// GL applies these to the bound texture, so the bind above must come first.
	qglTexParameteri(QGL_TEXTURE_WRAP_S, mWrap);
	qglTexParameteri(QGL_TEXTURE_WRAP_T, mWrap);
	qglTexParameteri(QGL_TEXTURE_MIN_FILTER, mMinFilter);
	qglTexParameteri(QGL_TEXTURE_MAG_FILTER, mMagFilter);
	mIsDirty = false;
}

void KIVOTextureBase::OnFreeCPUData() {
	SetTextureSize(0, 0);
}

// The name is handed to the device's delete queue, not deleted on the spot. Size and debug name
// are read for the log, so mTextureSize must still hold what was logged at the build. Zeroing the
// name makes a second call do nothing.
void KIVOTextureBase::OnQueueGPUDelete() {
	if (!mGLTexID) return;
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) {
		device->LogTextureFree(mDebugName.c_str(), mTextureSize);
		device->QueueGLDelete(KIVOGfxDevice::GL_OBJECT_TEXTURE, mGLTexID);
	}
	mGLTexID = 0;
}

void KIVOTextureBase::OnForgetGPUObject() {
	if (!mGLTexID) return;
	// the texture's memory went with its context: the total must not keep
	// it, or every context loss would count the rebuilt textures twice
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->LogTextureFree(mDebugName.c_str(), mTextureSize);
	// No delete is queued: the name ended with its context, and a new context may give the same
	// number to another texture.
	mGLTexID = 0;
}

void KIVOTextureBase::OnDeactivate() {
	qglBindTexture(0);
}

// Stores the modes for the next OnActivate and makes no GL call. Smaller levels are uploaded when
// the texture is built, so a mipmap filter for a picture has to be set before that.
void KIVOTextureBase::SetFilterModes(uint32_t minFilter, uint32_t magFilter) {
	mMinFilter = minFilter;
	mMagFilter = magFilter;
	mIsDirty = true;
}

// For uploads that fail before LogTextureAlloc. Going through OnQueueGPUDelete instead would log
// as freed memory that was never counted.
void KIVOTextureBase::DiscardFailedTexture() {
	mTextureSize = 0;
	if (mGLTexID) qglDeleteTexture(mGLTexID);
	mGLTexID = 0;
	OnUploadFailed();
}

void KIVOTextureBase::CreateFromImage(const KIVOImage& image) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	if (!image.HasBitmap() || !device->GetHasContext()) return;
	// Errors left over from earlier GL calls would otherwise be taken for a failure of this
	// upload.
	device->ClearGLErrors();
	SetTextureSize(image.GetWidth(), image.GetHeight());
	if (!image.IsPow2()) {
		KIVOLogReport(nullptr, KIVOTexture_NonPowerOfTwo_SDD, mDebugName.c_str(), static_cast<int>(mWidth), static_cast<int>(mHeight));
	}
	// A texture object without pixels would pass for a built texture and
	// draw nothing: these pictures fail the build instead.
	uint32_t format = 0;
	uint32_t type = 0;
	if (!GetImageUpload(image, format, type)) return;

	mGLTexID = qglCreateTexture();
	if (!mGLTexID) return;
	qglBindTexture(mGLTexID);
	mGLInternalFormat = format;
	mGLPixelType = type;

	qglTexImage2D(0, format, static_cast<int>(mWidth), static_cast<int>(mHeight), format, type, image.GetBitmap());
	mTextureSize = image.GetBitmapSize();
	bool failed = device->LogGLErrors() != 0;
	if (!failed && IsMipmapFilter(mMinFilter)) {
		KIVOImage level;
		// The reduction works on a copy because the caller's picture must stay whole.
		level.Copy(image);
		// GL expects each level at half the sides of the one before: an 8 by 8 picture needs 4 by
		// 4, 2 by 2 and 1 by 1 as levels 1 to 3. In RGBA_8888 that adds up to 256 + 64 + 16 + 4 =
		// 340 bytes in mTextureSize.
		for (int index = 1; !failed && level.MipReduce(); ++index) {
			qglTexImage2D(index, format, static_cast<int>(level.GetWidth()), static_cast<int>(level.GetHeight()), format, type, level.GetBitmap());
			mTextureSize += level.GetBitmapSize();
			failed = device->LogGLErrors() != 0;
		}
	}
	if (failed) {
		DiscardFailedTexture();
		return;
	}
	// Logged once, after the last level, so the total includes the mipmaps and leaves out failed
	// builds.
	device->LogTextureAlloc(mDebugName.c_str(), mTextureSize);
	// A new GL texture starts with GL's default modes, so the next OnActivate has to send ours.
	mIsDirty = true;
}

void KIVOTextureBase::UpdateFromImage(const KIVOImage& image, QXMetaRect<int> rect) {
	// A sub-image upload reads the picture in the texture's format: a picture
	// that changed size or format needs a texture of its own.
	uint32_t format = 0;
	uint32_t type = 0;
	const bool sameUpload = GetImageUpload(image, format, type) && format == mGLInternalFormat && type == mGLPixelType;
	// This zeroes mGLTexID, so the test below uploads the whole picture through CreateFromImage,
	// whatever the rectangle.
	if (image.GetWidth() != mWidth || image.GetHeight() != mHeight || !sameUpload) OnQueueGPUDelete();
	if (!mGLTexID) {
		CreateFromImage(image);
		return;
	}
	qglBindTexture(mGLTexID);
	rect.Bless();
	QXMetaRect<int> bounds;
	bounds.Init(0, 0, static_cast<int>(mWidth), static_cast<int>(mHeight));
	// Clip cuts its argument, not bounds. In a 64 by 64 texture, a rectangle from x 48 to 80 and y
	// 0 to 16 becomes 16 by 16.
	bounds.Clip(rect);
	const int width = rect.Width();
	const int height = rect.Height();
	if (width == 0 || height == 0) return;

	const void* pixels = image.GetBitmap();
	// Declared outside the block because pixels may point into it until the upload below.
	std::vector<uint8_t> packed;
	// The rows of a partial rectangle lie a full picture width apart in the bitmap, while the
	// upload reads them back to back, so they are gathered first. A rectangle covering the whole
	// texture uses the bitmap directly.
	if (width != static_cast<int>(mWidth) || height != static_cast<int>(mHeight)) {
		packed.resize(image.GetSubImageSize(rect));
		image.GetSubImage(rect, packed.data());
		pixels = packed.data();
	}
	qglTexSubImage2D(0, rect.xMin, rect.yMin, width, height, mGLInternalFormat, mGLPixelType, pixels);
	KIVOGfxDevice::Get()->LogGLErrors();
}

// Leaves mWidth and mHeight alone, so the caller sets the texture size from the header, as
// KIVOTexture does in OnLoadCPUData. Returns before qglCreateTexture leave mGLTexID as it was.
void KIVOTextureBase::CreateFromPVR(const void* data, size_t size) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	if (!device->GetHasContext()) return;
	device->ClearGLErrors();

	KIVOPvrHeader header;
	if (!KIVOPvrHeader::GetHeader(data, size, header)) return;
	const KIVOPvrFormat* format = header.GetFormat();
	if (!format) return;
	// GL takes sides as ints and refuses those past its own limit
	const uint32_t maxSide = qglQueryCap(QGL_CAPS_MAX_TEXTURE_SIZE);
	// A limit reported as 0 is taken as unknown and skips the test.
	if (maxSide && (header.mWidth > maxSide || header.mHeight > maxSide)) return;
	// Zero bytes per pixel marks a compressed format. Its alpha mask then chooses between the RGBA
	// and RGB variants.
	const bool compressed = format->mBytesPerPixel == 0;
	if (compressed) {
		mGLInternalFormat = header.mAlphaBitMask ? format->mCompressedRGBA : format->mCompressedRGB;
	} else {
		mGLInternalFormat = format->mGLFormat;
		mGLPixelType = format->mGLType;
	}

	mGLTexID = qglCreateTexture();
	if (!mGLTexID) return;
	qglBindTexture(mGLTexID);
	mTextureSize = 0;

	const uint8_t* pixels = KIVOPvrHeader::GetFileData(data);
	uint32_t level = 0;
	for (const KIVOPvrLevel& pvrLevel : header.GetLevels()) {
		const int width = static_cast<int>(pvrLevel.mWidth);
		const int height = static_cast<int>(pvrLevel.mHeight);
		// Level offsets count from the end of the header, where GetFileData points.
		const uint8_t* levelPixels = pixels + pvrLevel.mOffset;
		if (compressed) {
			qglCompressedTexImage2D(level, mGLInternalFormat, width, height, static_cast<int>(pvrLevel.mSize), levelPixels);
		} else {
			qglTexImage2D(level, mGLInternalFormat, width, height, mGLInternalFormat, mGLPixelType, levelPixels);
		}
		mTextureSize += pvrLevel.mSize;
		// One bad level discards the whole texture, including the levels already uploaded.
		if (device->LogGLErrors()) {
			DiscardFailedTexture();
			return;
		}
		++level;
	}

	device->LogTextureAlloc(mDebugName.c_str(), mTextureSize);
	mIsDirty = true;
}

int KIVOTextureBase::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextureBase* self = KIVOLogMgr::LuaSetup<KIVOTextureBase>(state, "U");
	if (!self) return 0;
	state.Push(self->GetTexWidth());
	state.Push(self->GetTexHeight());
	return 2;
}

int KIVOTextureBase::_release(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextureBase* self = KIVOLogMgr::LuaSetup<KIVOTextureBase>(state, "U");
	if (!self) return 0;
	// Purge reaches the derived class too: a KIVOTexture also loses its path and pixels and stays
	// empty until it is loaded again.
	self->Purge();
	return 0;
}

int KIVOTextureBase::_setFilter(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextureBase* self = KIVOLogMgr::LuaSetup<KIVOTextureBase>(state, "UN");
	if (!self) return 0;
	const uint32_t minFilter = state.ReadValue<uint32_t>(2, QGL_LINEAR);
	// One filter serves for both when the third argument is missing. GL magnifies only with
	// GL_LINEAR or GL_NEAREST, so a mipmap filter in the second argument calls for an explicit
	// third.
	self->SetFilterModes(minFilter, state.ReadValue<uint32_t>(3, minFilter));
	return 0;
}

int KIVOTextureBase::_setWrap(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextureBase* self = KIVOLogMgr::LuaSetup<KIVOTextureBase>(state, "UB");
	if (!self) return 0;
	self->SetWrap(state.ReadValue<bool>(2, false));
	return 0;
}
