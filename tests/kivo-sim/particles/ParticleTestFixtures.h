#ifndef PARTICLE_TEST_FIXTURES_H
#define PARTICLE_TEST_FIXTURES_H

#include "kivo-sim/particles/KIVOParticle.h"

#include <cstdint>
#include <vector>

// Stands for the particle system: particles of a fixed register count, laid
// out in one array with guard values around them, and the sprites pushed.
class RecordingParticleSink : public KIVOParticleSink {
public:
	static constexpr float GUARD = -12345.0f;

	explicit RecordingParticleSink(uint32_t particleSize = 8) :
		mSize(particleSize), mStorage(particleSize + 2, 0.0f) {
		mStorage.front() = GUARD;
		mStorage.back() = GUARD;
		mParticle.mData = mStorage.data() + 1;
	}

	uint32_t GetParticleSize() const override { return mSize; }
	AKUParticleSprite* ReserveSprite() override {
		mSprites.emplace_back();
		return &mSprites.back();
	}
	void OnSpriteFilled(const AKUParticleSprite&) override {}

	float* Registers() { return mParticle.mData; }
	bool GuardsIntact() const { return mStorage.front() == GUARD && mStorage.back() == GUARD; }

	uint32_t mSize;
	std::vector<float> mStorage;
	KIVOParticle mParticle;
	std::vector<AKUParticleSprite> mSprites;
};

#endif
