#ifndef KIVO_PARTICLE_PLUGIN_H
#define KIVO_PARTICLE_PLUGIN_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/particles/AKUParticles.h"

#include <cstdint>

// Native code a particle state runs on its particles: once when a particle
// enters the state, and every step to move it and fill its sprite.
class KIVOParticlePlugin : public virtual KIVOLuaObject {
public:
	KIVOParticlePlugin();
	~KIVOParticlePlugin() override;

	// particle: registers 0 to 3; registers: the particle's register 4 on.
	virtual void InitParticle(float* particle, float* registers) = 0;
	virtual void RenderParticle(float* particle, float* registers, AKUParticleSprite& sprite, float t0, float t1,
		float term) = 0;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Registers the plugin uses from the particle's register 4 on.
	int32_t GetSize() const { return mSize; }

protected:
	int32_t mSize = 0;

private:
	static int _getSize(lua_State* L);
};

#endif
