#ifndef KIVO_VERTEX_BUFFER_H
#define KIVO_VERTEX_BUFFER_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class KIVOVertexFormat;

// One GL array-buffer name of a vertex buffer's ring, and the bytes GL holds
// for it.
struct KIVOVbo {
	uint32_t mVBO = 0;
	uint32_t mSize = 0;
};

// Vertex bytes of its own, outside the device's stream: written through the
// script stream methods, described by a vertex format, and drawn either from
// client memory or from a ring of GL array buffers that successive uploads
// take in turn (so a buffer still being drawn from is not overwritten).
class KIVOVertexBuffer : public KIVOGfxResource, public virtual KIVOStream {
public:
	KIVOVertexBuffer();
	~KIVOVertexBuffer() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOVertexBuffer"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	bool IsReloadable() override { return true; }
	void OnActivate() override;
	void OnFreeCPUData() override { Release(); }
	void OnBuildGPUObject() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override;
	void OnLoadCPUData() override {}
	void OnDeactivate() override;
	bool HasGPUObject() override { return mValid; }

	// Uploads take the ring's buffers in turn so one still drawn from is not
	// overwritten; a few do that, and each holds all the bytes.
	static constexpr uint32_t MAX_VBOS = 16;

	// Earlier bytes are not kept; writing restarts at byte 0.
	void ReserveBytes(uint32_t size);
	// A count past MAX_VBOS takes MAX_VBOS.
	void ReserveVBOs(uint32_t count);
	void Bless();
	void Release();
	void Reset();
	// Taken whatever was written: the vertex count holds to the whole
	// vertices of the bytes in the current format.
	void SetFormat(KIVOVertexFormat* format);
	KIVOVertexFormat* ResolveFormat() { return mFormat.Get(); }

	// Vertices the written bytes hold in the current format, at most those
	// the last Bless found; a caller draws no more than this.
	uint32_t GetVertexCount();
	const QXBox& GetBounds() const { return mBounds; }
	uint32_t GetLength() { return mStream.GetLength(); }
	const void* GetBytes() const { return mBytes.Data(); }
	// Writes land in the reserved bytes and stop at their end.
	QXByteStream& GetStream() { return mStream; }
	bool UsesBuffers() const { return mUseBuffers; }
	uint32_t GetCurrentRingIndex() const { return mCurrentVBO; }
	uint32_t GetRingName(uint32_t index) const { return index < mVBOs.Size() ? mVBOs.Data()[index].mVBO : 0; }

protected:
	bool TakesWhole(uint32_t size) override;

private:
	static int _bless(lua_State* L);
	static int _release(lua_State* L);
	static int _reserve(lua_State* L);
	static int _reserveVBOs(lua_State* L);
	static int _reserveVerts(lua_State* L);
	static int _reset(lua_State* L);
	static int _setFormat(lua_State* L);
	static int _writeColor32(lua_State* L);

	KIVOLuaSharedPtr<KIVOVertexFormat> mFormat;
	uint32_t mVertexCount = 0;
	QXLeanArray<unsigned char> mBytes;
	QXByteStream mStream;
	QXBox mBounds;
	QXLeanArray<KIVOVbo> mVBOs;
	uint32_t mCurrentVBO = 0;
	uint32_t mHint;
	bool mIsDirty = false;
	bool mValid = false;
	bool mUseBuffers = false;
};

#endif
