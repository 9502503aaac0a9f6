/*
 * Declares a particle plugin that holds two host function pointers and calls them from its virtual
 * hooks. Init sets both, with the size, after construction.
 */
#ifndef KIVO_PARTICLE_CALLBACK_PLUGIN_H
#define KIVO_PARTICLE_CALLBACK_PLUGIN_H

#include "kivo-sim/particles/KIVOParticlePlugin.h"

// A plugin whose two hooks are host functions; a hook left null is skipped.
class KIVOParticleCallbackPlugin : public virtual KIVOParticlePlugin {
public:
	KIVOParticleCallbackPlugin();
	~KIVOParticleCallbackPlugin() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleCallbackPlugin"; }
	void InitParticle(float* particle, float* registers) override;
	void RenderParticle(float* particle, float* registers, AKUParticleSprite& sprite, float t0, float t1,
		float term) override;
	static void RegisterLuaType();

	void Init(AKUParticleInitCallback initFunc, AKUParticleRenderCallback renderFunc, int32_t size);

private:
	// Null until Init, and may stay null: the hook that uses it tests it on each call.
	AKUParticleInitCallback mInitFunc = nullptr;
	AKUParticleRenderCallback mRenderFunc = nullptr;
};

#endif
