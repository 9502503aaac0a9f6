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
	uint32_t GetParticleSize() const { return mParticleSize; }
	// The slot of one more sprite, counted as pushed (null when refused);
	// the caller fills it and then hands it to OnSpriteFilled. Scripts fill
	// the slot in place: a sprite built apart and copied costs more than the
	// rest of a particle's step. A slot of the open ring is handed out here,
	// inline, as every particle of every step asks for one.
	AKUParticleSprite* ReserveSprite() {
		if (mSpriteTop < mOpenSlots) return &mRing[mSpriteTop++];
		return ReserveSpriteSlot();
	}
	// `count` slots in a row of the open ring, counted as pushed, for the
	// caller to fill: null unless the ring has them and no sprite is
	// reported, and then each goes through ReserveSprite.
	AKUParticleSprite* ReserveSpriteRun(uint32_t count) {
		if (mReportSprites || mSpriteTop > mOpenSlots || count > mOpenSlots - mSpriteTop) return nullptr;
		AKUParticleSprite* run = &mRing[mSpriteTop];
		mSpriteTop += count;
		return run;
	}
	void OnSpriteFilled(const AKUParticleSprite& sprite) {
		if (mReportSprites) SpriteFilled(sprite);
	}

	bool PushSprite(const AKUParticleSprite& sprite) {
		AKUParticleSprite* slot = ReserveSprite();
		if (!slot) return false;
		*slot = sprite;
		OnSpriteFilled(*slot);
		return true;
	}

protected:
	~KIVOParticleSink() = default;

	// Every slot past the open ring: wrapping, refusing or recording.
	virtual AKUParticleSprite* ReserveSpriteSlot() = 0;
	virtual void SpriteFilled(const AKUParticleSprite&) {}

	uint32_t mParticleSize = 0;
	AKUParticleSprite* mRing = nullptr;
	// Slots from the ring's start that ReserveSprite may hand out without
	// asking: 0 but while the sink knows every push is to be stored.
	uint32_t mOpenSlots = 0;
	uint32_t mSpriteTop = 0; // sprites pushed since the last reset
	bool mReportSprites = false;
};

#endif
