#ifndef KIVO_INDEX_BUFFER_H
#define KIVO_INDEX_BUFFER_H

#include "kivo-sim/gfx/KIVOGfxResource.h"

#include <cstdint>

// A list of 16-bit vertex indices uploaded into one GL element array buffer;
// the list stays in memory, so a new context rebuilds the buffer from it.
class KIVOIndexBuffer : public KIVOGfxResource {
public:
	KIVOIndexBuffer();
	~KIVOIndexBuffer() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOIndexBuffer"; }
	// its own methods only: scripts get no getAge or softRelease here
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	bool IsReloadable() override { return true; }
	void OnActivate() override;
	void OnFreeCPUData() override;
	void OnBuildGPUObject() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override { mGLBufferID = 0; }
	void OnLoadCPUData() override {}
	void OnDeactivate() override;
	bool HasGPUObject() override { return mGLBufferID != 0; }

	// Contents are undefined until set.
	void Reserve(uint32_t count);
	// A position at or past the reserved count is refused (false).
	bool SetIndex(uint32_t position, uint16_t value);
	uint32_t GetIndexCount() const { return mIndexCount; }
	const uint16_t* GetIndices() const { return mIndices; }

private:
	static int _release(lua_State* L);
	static int _reserve(lua_State* L);
	static int _setIndex(lua_State* L);

	uint16_t* mIndices = nullptr;
	uint32_t mIndexCount = 0;
	uint32_t mGLBufferID = 0;
	uint32_t mHint;
	// indices changed since GL took the list: the next activation uploads
	// them, so what GL draws is what a draw checks
	bool mDirty = false;
};

#endif
