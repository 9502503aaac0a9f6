#ifndef KIVO_SHADER_MGR_H
#define KIVO_SHADER_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class KIVOShader;

// The programs the engine's own drawing uses, each made at its first request
// and kept for the life of the context.
class KIVOShaderMgr : public KIVOGlobalClass<KIVOShaderMgr, KIVOLuaObject> {
public:
	enum : uint32_t {
		DECK2D_SHADER = 0,
		DECK2D_TEX_ONLY_SHADER = 1,
		FONT_SHADER = 2,
		LINE_SHADER = 3,
		MESH_SHADER = 4,
		TOTAL_SHADERS = 5,
	};

	KIVOShaderMgr();
	~KIVOShaderMgr() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOShaderMgr"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	KIVOShader& GetShader(uint32_t shaderID);
	// Only on a programmable context; otherwise not even made.
	void BindShader(uint32_t shaderID);

private:
	static int _getShader(lua_State* L);

	KIVOShader* mShaders[TOTAL_SHADERS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

#endif
