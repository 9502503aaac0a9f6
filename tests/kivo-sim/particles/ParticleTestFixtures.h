#ifndef PARTICLE_TEST_FIXTURES_H
#define PARTICLE_TEST_FIXTURES_H

#include "kivo-sim/particles/KIVOParticle.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"

#include <cstdint>
#include <vector>

// Stands for the particle system: particles of a fixed register count, laid
// out in one array with guard values around them, the sprites pushed, and
// the batch its scripts run in.
class RecordingParticleSink : public KIVOParticleSink {
public:
	static constexpr float GUARD = -12345.0f;

	explicit RecordingParticleSink(uint32_t particleSize = 8) : mStorage(particleSize + 2, 0.0f) {
		mParticleSize = particleSize;
		mStorage.front() = GUARD;
		mStorage.back() = GUARD;
		mParticle.mData = mStorage.data() + 1;
	}

	AKUParticleSprite* ReserveSpriteSlot() override {
		mSprites.emplace_back();
		return &mSprites.back();
	}

	float* Registers() { return mParticle.mData; }
	bool GuardsIntact() const { return mStorage.front() == GUARD && mStorage.back() == GUARD; }

	std::vector<float> mStorage;
	KIVOParticle mParticle;
	std::vector<AKUParticleSprite> mSprites;
	KIVOParticleProgram::Batch mBatch;
};

#endif
