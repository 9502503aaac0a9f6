#ifndef KIVO_GFX_DEVICE_H
#define KIVO_GFX_DEVICE_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/gfx/KIVOBlendMode.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXFrustum.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/containers/QXLeanList.h"
#include "qx-util/containers/QXLeanStack.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec4D.h"

#include <cstdint>
#include <cstring>

class KIVOFrameBuffer;
class KIVOGfxResource;
class KIVOGfxState;
class KIVOMultiTexture;
class KIVOShader;
class KIVOTextureBase;
class KIVOMatrixList;
class KIVOVertexFormat;

// One GL object waiting for deletion.
struct KIVOGfxDeleter {
	uint32_t mResourceID;
	uint32_t mType;
};

// The one object through which the engine talks to the GL context. It
// caches the GL state drawing changes and makes a GL call only when a value
// really changes, drawing the pending vertex batch first whenever a change
// would affect it; colour never does, because it travels in every vertex.
// Everything drawn without a buffer of its own is written into its
// client-side vertex stream and drawn in batches. It also keeps the list of
// graphics resources that a new GL context rebuilds.
class KIVOGfxDevice : public KIVOGlobalClass<KIVOGfxDevice, KIVOGlobalEventSource> {
public:
	enum : uint32_t {
		EVENT_RESIZE = 0,
	};

	enum : uint32_t {
		WORLD_TRANSFORM = 0,
		VIEW_TRANSFORM = 1,
		PROJ_TRANSFORM = 2,
		TOTAL_VTX_TRANSFORMS = 3,
	};

	enum : uint32_t {
		STAGE_MODEL = 0,
		STAGE_WORLD = 1,
		STAGE_VIEW = 2,
		STAGE_CLIP = 3,
	};

	// kinds of KIVOGfxDeleter
	enum : uint32_t {
		GL_OBJECT_BUFFER = 0,
		GL_OBJECT_FRAMEBUFFER = 1,
		GL_OBJECT_PROGRAM = 2,
		GL_OBJECT_SHADER = 3,
		GL_OBJECT_TEXTURE = 4,
		GL_OBJECT_RENDERBUFFER = 5,
	};

	static const uint32_t DEFAULT_STREAM_SIZE = 32768;
	static const uint32_t NO_PRIMITIVE = 0xFFFFFFFF;

	KIVOGfxDevice();
	~KIVOGfxDevice() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGfxDevice"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// --- context and capabilities
	// Once a GL context is current: reads its capabilities, sizes the texture
	// units, drops queued deletes of an old context and reloads every resource.
	void SetupContext();
	bool GetHasContext() const { return mHasContext; }
	bool IsProgrammable() const { return mIsProgrammable; }
	bool IsFramebufferSupported() const { return mIsFramebufferSupported; }
	bool IsOpenGLES() const { return mIsOpenGLES; }

	// --- blending, culling, depth, line width
	void ApplyBlendMode(const KIVOBlendMode& mode);
	void ApplyBlendMode(uint32_t sourceFactor, uint32_t destFactor);
	void DisableBlending();
	const KIVOBlendMode& GetBlendMode() const { return mBlendMode; }
	bool IsBlendingEnabled() const { return mBlendEnabled; }
	// 0 turns culling off
	void ApplyCullMode(uint32_t face);
	// 0 turns the depth test off
	void ApplyDepthTest(uint32_t function);
	void ApplyDepthMask(bool mask);
	void ApplyPenWidth(float width);
	float GetPenWidth() const { return mPenWidth; }
	void ApplyPointSize(float) {}

	// --- colour
	void SetPenRGBA(float r, float g, float b, float a);
	void SetPenColorVec(const QXColorVec& color);
	void SetPenColor32(uint32_t packed);
	void SetBaseColor(const QXColorVec& color);
	void SetBaseColor(float r, float g, float b, float a);
	const QXColorVec& GetPenColor() const { return mPenColor; }
	const QXColorVec& GetFinalColor() const { return mFinalColor; }
	uint32_t GetFinalColor32() const { return mFinalColor32; }

	// --- textures
	// Refused (false, nothing bound) for a unit outside the context's units.
	bool BindTexture(uint32_t unit, KIVOTextureBase* texture);
	bool BindTexture(KIVOTextureBase* texture);
	// The leading textures of the set up to its first empty slot, one per
	// unit while units last; the units above them are cleared.
	bool BindMultiTexture(KIVOMultiTexture* multiTexture);
	void UnbindTexturesFrom(uint32_t first);
	bool UnbindTextures();
	// Clears the units that hold a texture about to go (no GL call), so a
	// later texture at the same address is not taken for it.
	void ForgetTexture(KIVOTextureBase* texture);
	KIVOTextureBase* GetBoundTexture(uint32_t unit) const;
	uint32_t GetTextureUnitCount() const { return mTextureUnits.Size(); }
	uint32_t GetActiveTextureUnits() const { return mActiveTextureUnits; }
	void SetDefaultTexture(KIVOTextureBase* texture);
	KIVOTextureBase* GetDefaultTexture();
	bool ApplyGfxState(KIVOGfxState* state);

	// --- shader
	void BindShader(KIVOShader* shader);
	// one of the built-in shaders, by its id
	void BindShaderPreset(uint32_t presetID);
	// Unbinds a shader about to go (no GL call), so the device never hands
	// it the pen colour or transforms, nor takes a later shader at the same
	// address for it.
	void ForgetShader(KIVOShader* shader);
	KIVOShader* GetShader() const { return mShader; }

	// --- vertex format
	void UseVertexFormat(const KIVOVertexFormat& format, const void* data);
	void UseVertexFormat(const KIVOVertexFormat& format);
	void UseVertexPreset(uint32_t presetID);
	void ReleaseVertexFormat();
	// Lets go of a format about to go, so no later release or draw reaches it.
	void ForgetVertexFormat(const KIVOVertexFormat* format);
	const KIVOVertexFormat* GetVertexFormat() const { return mVertexFormat; }

	// --- frame buffer, viewport, scissor (rectangles in window coordinates)
	void BindFrameBuffer(KIVOFrameBuffer* frameBuffer);
	void ApplyViewport(const QXMetaRect<float>& rect);
	void ApplyScissorRect(const QXMetaRect<float>& rect);
	void DisableScissor();
	KIVOFrameBuffer* GetDefaultBuffer() { return mDefaultBuffer.Get(); }
	KIVOFrameBuffer* GetCurrentFrameBuffer() { return mCurrentFrameBuffer; }
	uint32_t GetViewWidth() const;
	uint32_t GetViewHeight() const;
	void SetDefaultBufferSize(uint32_t width, uint32_t height);
	const QXMetaRect<float>& GetViewportRect() const { return mViewportRect; }
	const QXMetaRect<float>& GetScissorRect() const { return mScissorRect; }

	// --- defaults, counters, errors, texture memory
	// Draws what is pending, then puts the transforms, stream and drawing
	// state back as every layer expects them at its start.
	void RestoreDefaultState();
	void ClearDrawCount() { mDrawCount = 0; }
	uint32_t GetDrawCount() const { return mDrawCount; }
	uint32_t LogGLErrors();
	void ClearGLErrors();
	void LogTextureAlloc(const char* name, uint32_t bytes);
	void LogTextureFree(const char* name, uint32_t bytes);
	uint32_t GetTextureMemoryUsage() const { return mTextureMemory; }

	// --- vertex stream and batching
	void SetStreamBufferSize(uint32_t size);
	uint32_t GetStreamSize() const { return mStreamSize; }
	uint32_t GetWritePosition() const { return mWritePosition; }
	const void* GetStreamBuffer() const { return mStream; }
	uint32_t GetPrimitiveType() const { return mPrimitiveType; }
	uint32_t GetPrimitiveCount() const { return mPrimitiveCount; }

	// Appends the bytes of value. A write that would pass the end of the
	// stream is dropped, with every later write of the same primitive, so
	// an unbatched primitive too long for the stream is drawn up to its last
	// whole vertex that fits.
	template <typename T>
	void Write(const T& value) {
		if (mStreamOverflow || static_cast<uint64_t>(mWritePosition) + sizeof(T) > mStreamSize) {
			mStreamOverflow = true;
			return;
		}
		memcpy(mStream + mWritePosition, &value, sizeof(T));
		mWritePosition += sizeof(T);
	}

	void WriteVtx(float x, float y, float z);
	void WriteVtx(float x, float y) { WriteVtx(x, y, 0); }
	void WriteFinalColor4b() { Write<uint32_t>(mFinalColor32); }

	void SetPrimitiveType(uint32_t type);
	// False, and the primitive is neither written, counted nor drawn, when
	// one primitive of the bound format is larger than the stream.
	bool ReservePrimitive();
	bool ReservePrimitive(uint32_t type);
	void CommitPrimitive();
	void FlushBatch();

	// Two triangles (corners 0, 3, 2 and 0, 2, 1) of 28-byte vertices.
	void EmitQuad(const QXMetaVec4D<float>* corners, const QXMetaVec2D<float>* uvs);
	void EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs);
	void EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs, float xOffset, float yOffset, float zOffset,
		float xScale, float yScale);
	void EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs, float xOffset, float yOffset, float zOffset,
		float xScale, float yScale, float uOffset, float vOffset, float uScale, float vScale);

	// --- vertex and UV transforms
	void SetVertexTransform(uint32_t id, const QXMetaMatrix4x4<float>& transform);
	void SetVertexTransform(uint32_t id, const QXMetaAffine3D<float>& transform);
	void ResetVertexTransform(uint32_t id);
	const QXMetaMatrix4x4<float>& GetVertexTransformMatrix(uint32_t id) const;
	void SetVertexStageRange(uint32_t input, uint32_t output);
	const QXMetaMatrix4x4<float>& GetCpuVertexMatrix() const { return mCpuVertexMatrix; }
	bool IsCpuVertexTransform() const { return mCpuVertexTransform; }
	void ComputeViewProjMatrix(QXMetaMatrix4x4<float>& out) const;
	void ComputeNormToWindowMatrix(QXMetaMatrix4x4<float>& out) const;
	void ComputeWorldToWindowMatrix(QXMetaMatrix4x4<float>& out) const;
	void RefreshViewVolume();
	const QXFrustum& GetViewVolume() const { return mViewVolume; }
	void SetBillboardMatrix(const QXMetaMatrix4x4<float>& matrix) { mBillboardMatrix.Init(matrix); }
	const QXMetaMatrix4x4<float>& GetBillboardMatrix() const { return mBillboardMatrix; }
	void ApplySkeleton(const KIVOMatrixList* matrices);

	void SetUVStageRange(uint32_t input, uint32_t output);
	void LoadUVTransform(const QXMetaMatrix4x4<float>& transform);
	void LoadUVTransform(const QXMetaAffine3D<float>& transform);
	void ResetUVTransform();
	bool IsCpuUVTransform() const { return mCpuUVTransform; }

	// --- resources and the GL delete queue
	void RegisterResource(KIVOGfxResource& resource);
	void UnregisterResource(KIVOGfxResource& resource);
	uint32_t GetResourceCount() const { return mResources.Count(); }
	void ReloadResources();
	void QueueGLDelete(uint32_t type, uint32_t resourceID);
	void ProcessGLDeletes();

private:
	void DrawBatch();
	void RefreshFinalColor();
	void RecomposeVertexMatrix();
	void RefreshCpuUVTransform();
	void ApplyWindowRect(const QXMetaRect<float>& window, bool scissor);
	void ReleaseGLResources();
	static void DeleteGLObject(const KIVOGfxDeleter& deleter);

	static int _getFrameBuffer(lua_State* L);
	static int _getMaxTextureUnits(lua_State* L);
	static int _getViewSize(lua_State* L);
	static int _isProgrammable(lua_State* L);
	static int _setDefaultTexture(lua_State* L);
	static int _setPenColor(lua_State* L);
	static int _setPenWidth(lua_State* L);
	static int _setPointSize(lua_State* L);

	bool mHasContext = false;
	bool mIsProgrammable = false;
	bool mIsFramebufferSupported = false;
	bool mIsOpenGLES = true;

	uint32_t mCullMode = 0;
	uint32_t mDepthFunc = 0;
	bool mDepthMask = true;
	KIVOBlendMode mBlendMode;
	bool mBlendEnabled = false;

	QXColorVec mBaseColor {1, 1, 1, 1};
	QXColorVec mPenColor {1, 1, 1, 1};
	QXColorVec mFinalColor {1, 1, 1, 1};
	uint32_t mFinalColor32 = 0xFFFFFFFF;
	float mPenWidth = 1;

	KIVOShader* mShader = nullptr;
	// False while the bound shader could not be activated (it failed to
	// build): GL still runs the previous program, so nothing is drawn.
	bool mShaderActive = true;
	QXLeanArray<KIVOTextureBase*> mTextureUnits;
	uint32_t mActiveTextureUnits = 0;
	uint32_t mTextureMemory = 0;
	uint32_t mDrawCount = 0;

	QXMetaRect<float> mScissorRect {};
	QXMetaRect<float> mViewportRect {};

	KIVOLuaSharedPtr<KIVOTextureBase> mDefaultTexture;
	KIVOLuaSharedPtr<KIVOFrameBuffer> mDefaultBuffer;
	KIVOFrameBuffer* mCurrentFrameBuffer = nullptr;

	const KIVOVertexFormat* mVertexFormat = nullptr;
	const void* mVertexFormatData = nullptr;

	uint8_t* mStream = nullptr;
	uint32_t mStreamSize = 0;
	uint32_t mWritePosition = 0;
	bool mStreamOverflow = false;
	bool mPrimitiveRefused = false;
	uint32_t mPrimitiveType = NO_PRIMITIVE;
	uint32_t mVerticesPerPrimitive = 0;
	uint32_t mPrimitiveCount = 0;
	uint32_t mMaxPrimitives = 0;
	uint32_t mPrimitiveEnd = 0;

	QXMetaMatrix4x4<float> mVertexTransforms[TOTAL_VTX_TRANSFORMS];
	QXMetaMatrix4x4<float> mPartialProducts[TOTAL_VTX_TRANSFORMS];
	bool mPartialProductValid[TOTAL_VTX_TRANSFORMS] = {false, false, false};
	uint32_t mVertexInputStage = 0;
	uint32_t mVertexOutputStage = 0;
	QXMetaMatrix4x4<float> mCpuVertexMatrix;
	bool mCpuVertexTransform = false;

	QXMetaMatrix4x4<float> mUVTransform;
	uint32_t mUVInputStage = 0;
	uint32_t mUVOutputStage = 0;
	bool mCpuUVTransform = false;

	QXMetaMatrix4x4<float> mBillboardMatrix;
	QXFrustum mViewVolume;

	QXLeanList<KIVOGfxResource*> mResources;
	QXLeanStack<KIVOGfxDeleter, 32> mDeleteQueue;
};

#endif
