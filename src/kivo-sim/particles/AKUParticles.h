#ifndef AKU_PARTICLES_H
#define AKU_PARTICLES_H

#include <cstdint>

// One sprite for a particle system to draw, as scripts and plugins fill it.
struct AKUParticleSprite {
	float mXLoc;
	float mYLoc;
	float mZRot; // degrees
	float mXScl;
	float mYScl;
	float mRed;
	float mGreen;
	float mBlue;
	float mAlpha;
	int32_t mGfxID; // 1-based deck index
};

// Host hooks of a native particle preset: particle is registers 0 to 3 (x,
// y, dx, dy), registers the particle's registers from 4 on.
typedef void (*AKUParticleInitCallback)(float* particle, float* registers);
typedef void (*AKUParticleRenderCallback)(float* particle, float* registers, AKUParticleSprite* sprite, float t0,
	float t1, float term);

// Publishes a callback plugin to scripts as tableName[presetName], making the
// global table when there is none. A global of that name that is not a table
// is left alone and the preset skipped (logged).
void AKUSetParticlePreset(const char* tableName, const char* presetName, AKUParticleInitCallback initFunc,
	AKUParticleRenderCallback renderFunc, int size);

#endif
