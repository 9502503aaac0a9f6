#ifndef KIVO_PARTICLE_H
#define KIVO_PARTICLE_H

#include "kivo-sim/particles/AKUParticles.h"

#include <cstdint>

class KIVOParticleState;

// One pooled particle of a particle system.
struct KIVOParticle {
	float mAge = 0.0f;  // seconds in the current state
	float mTerm = 0.0f; // seconds it stays in the current state
	float mMass = 0.0f;
	// Held by the particle (one reference) so a state dropped by every table
	// and link lives until its last particle leaves it; null once ended.
	KIVOParticleState* mState = nullptr;
	float* mData = nullptr; // the particle's registers
	KIVOParticle* mNext = nullptr;
};

// The particle system as its states and scripts see it: how many registers
// a particle has, and where sprites go.
class KIVOParticleSink {
public:
	// Registers per particle: 4 + the user registers, at most 256.
	virtual uint32_t GetParticleSize() const = 0;
	// The slot of one more sprite, counted as pushed (null when refused);
	// the caller fills it and then hands it to OnSpriteFilled. Scripts fill
	// the slot in place: a sprite built apart and copied costs more than the
	// rest of a particle's step.
	virtual AKUParticleSprite* ReserveSprite() = 0;
	virtual void OnSpriteFilled(const AKUParticleSprite& sprite) = 0;

	bool PushSprite(const AKUParticleSprite& sprite) {
		AKUParticleSprite* slot = ReserveSprite();
		if (!slot) return false;
		*slot = sprite;
		OnSpriteFilled(*slot);
		return true;
	}

protected:
	~KIVOParticleSink() = default;
};

#endif
