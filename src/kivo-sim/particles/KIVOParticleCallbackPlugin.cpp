/*
 * Passes the two particle hooks on to the host functions given to Init. Before Init both pointers
 * are null, and the hooks then leave particle, registers and sprite as they came.
 */
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"

#include "kivo-core/KIVOLuaClass.h"

KIVOParticleCallbackPlugin::KIVOParticleCallbackPlugin() {
	RTTIBase::SimpleRTTI<KIVOParticlePlugin>(this);
}

KIVOParticleCallbackPlugin::~KIVOParticleCallbackPlugin() {
}

KIVOLuaClass* KIVOParticleCallbackPlugin::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleCallbackPlugin>::Get();
}

void KIVOParticleCallbackPlugin::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleCallbackPlugin>::Get()->FinishRegistration();
}

// A second call replaces both hooks and the size together; mSize is inherited.
void KIVOParticleCallbackPlugin::Init(AKUParticleInitCallback initFunc, AKUParticleRenderCallback renderFunc,
	int32_t size) {
	mInitFunc = initFunc;
	mRenderFunc = renderFunc;
	mSize = size;
}

void KIVOParticleCallbackPlugin::InitParticle(float* particle, float* registers) {
	if (mInitFunc) mInitFunc(particle, registers);
}

void KIVOParticleCallbackPlugin::RenderParticle(float* particle, float* registers, AKUParticleSprite& sprite,
	float t0, float t1, float term) {
	if (mRenderFunc) mRenderFunc(particle, registers, &sprite, t0, t1, term);
}
