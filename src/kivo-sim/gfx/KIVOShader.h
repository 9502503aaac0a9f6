#ifndef KIVO_SHADER_H
#define KIVO_SHADER_H

#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <map>
#include <vector>

class KIVOMatrixList;

// One uniform of a shader: its name, GL location, type and the value waiting
// to be sent. Values are sent only when they changed since the last send.
class KIVOShaderUniform {
public:
	enum : uint32_t {
		UNIFORM_NONE = 0,
		UNIFORM_COLOR = 1,
		UNIFORM_FLOAT = 2,
		UNIFORM_INT = 3,
		UNIFORM_PEN_COLOR = 4,
		UNIFORM_SAMPLER = 5,
		UNIFORM_TRANSFORM = 6,
		UNIFORM_VIEW_PROJ = 7,
		UNIFORM_VIEW = 8,
		UNIFORM_PROJ = 9,
		UNIFORM_WORLD = 10,
		UNIFORM_WORLD_VIEW = 11,
		UNIFORM_WORLD_VIEW_PROJ = 12,
		UNIFORM_WORLD_VIEW_PROJ_INVERSE = 13,
		UNIFORM_WORLD_MATRIX_ARRAY = 14,
		UNIFORM_WORLD_MATRIX_ARRAY_COUNT = 15,
	};

	// Sends the value when it changed; the program must be the current one.
	void Bind();
	void SetType(uint32_t type);
	void SetValue(float value);
	void SetValue(int32_t value);
	void SetValue(const QXMetaMatrix4x4<float>& matrix);
	void SetValue(const QXMetaAffine3D<float>& affine);
	void SetValue(float r, float g, float b, float a);
	// A matrix palette takes one world matrix per slot of the list, up to its
	// declared count; its count uniform the list's size. No list empties a
	// palette and counts 0.
	void SetMatrixArray(const KIVOMatrixList* matrices);
	void Clear();

	float GetFloat() const { return mFloat; }
	int32_t GetInt() const { return mInt; }

	STLString mName;
	int32_t mLocation = 0;
	uint32_t mType = UNIFORM_NONE;
	bool mIsDirty = false;
	std::vector<float> mBuffer;

private:
	// Copies the floats when the slot is dirty or they differ from the buffer.
	void SetBuffer(const float* values, size_t count);

	// one 32-bit value, read as the type needs it
	union {
		float mFloat;
		int32_t mInt = 0;
	};
};

// A GLSL program the device binds one at a time, with its uniform slots and
// the GL locations its vertex attributes take. Its uniforms are node
// attributes (id = slot + 1), so script values, colours and transforms drive
// them through attribute links. The device pushes its final pen colour, its
// three vertex transforms and a prop's matrix palette into the bound shader.
class KIVOShader : public virtual KIVONode, public KIVOGfxResource {
public:
	// Scripts address slots through 16-bit attribute indices.
	static const uint32_t MAX_UNIFORMS = 0xFFFF;

	KIVOShader();
	~KIVOShader() override;

	// the resource state; the node's is KIVONode::GetState
	using KIVOGfxResource::GetState;

	bool ApplyGfxState() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOShader"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;

	bool IsReloadable() override { return true; }
	void OnActivate() override;
	void OnFreeCPUData() override;
	void OnBuildGPUObject() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override;
	void OnLoadCPUData() override {}
	void OnDeactivate() override;
	bool HasGPUObject() override { return mProgram != 0; }

	// Both texts or nothing; a built program goes and the next bind rebuilds.
	void SetSource(const char* vertexSource, const char* fragmentSource);
	void SetVertexAttribute(uint32_t location, const char* name);
	// Counts above MAX_UNIFORMS are refused (false) and change nothing.
	bool ReserveUniforms(uint32_t count);
	void ClearUniforms();
	void ClearUniform(uint32_t index);
	void DeclareUniform(uint32_t index, const char* name, uint32_t type);
	void DeclareUniform(uint32_t index, const char* name, uint32_t type, int32_t value);
	void DeclareUniform(uint32_t index, const char* name, uint32_t type, float value);

	virtual void UpdatePenColor(float r, float g, float b, float a);
	virtual void UpdatePipelineTransforms(const QXMetaMatrix4x4<float>& world, const QXMetaMatrix4x4<float>& view,
		const QXMetaMatrix4x4<float>& projection);
	virtual void UpdateWorldMatrixArray(const KIVOMatrixList* matrices);

	uint32_t GetProgram() const { return mProgram; }
	uint32_t GetUniformCount() const { return static_cast<uint32_t>(mUniforms.size()); }
	KIVOShaderUniform* GetUniform(uint32_t index) { return index < mUniforms.size() ? &mUniforms[index] : nullptr; }

	// The stage's shader object, or 0 (the driver's log reported) when it
	// does not compile.
	static uint32_t CompileShader(uint32_t type, const char* source);

private:
	static int _clearUniform(lua_State* L);
	static int _declareUniform(lua_State* L);
	static int _declareUniformFloat(lua_State* L);
	static int _declareUniformInt(lua_State* L);
	static int _declareUniformSampler(lua_State* L);
	static int _load(lua_State* L);
	static int _reserveUniforms(lua_State* L);
	static int _setVertexAttribute(lua_State* L);

	STLString mVertexSource;
	STLString mFragmentSource;
	uint32_t mProgram = 0;
	uint32_t mVertexShader = 0;
	uint32_t mFragmentShader = 0;
	std::map<uint32_t, STLString> mAttributeMap;
	std::vector<KIVOShaderUniform> mUniforms;
};

#endif
