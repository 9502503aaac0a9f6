#ifndef AKU_MODULES_H
#define AKU_MODULES_H

#include "kivo-sim/particles/AKUParticles.h"

// The host's module glue: every module's set-up, step, suspend and wake in
// their fixed order, so a host makes one call for each. All act on the
// current context, on the main thread.

// the HTTP client, the Lua extensions, the simulation, the utilities and the game modules
void AKUModulesSetupContext();
// the compatibility script the executable carries: after every class is
// registered, before the game's first script
void AKUModulesRunCompatScript();
// one simulation update, then the audio system's
void AKUModulesStep();
// the simulation before the audio mixer and a playing movie, each time it is called
void AKUModulesSuspend();
void AKUModulesWake();

// LuaSQL's SQLite 3 driver and LuaFileSystem opened, LuaSocket's modules
// preloaded, so require finds them without a search of the file system
void AKULuaExtensionsSetupContext();

// the "test" particle preset as ParticlePresets.test, last in the set-up
void SetParticlePresets();
// its render hook: moves from the origin to (r0, r1), turns from r2 to r3,
// scales from r4 to r5 and fades out over the particle's term
void RenderTestParticle(float* particle, float* registers, AKUParticleSprite* sprite, float t0, float t1,
	float term);

// the audio binding and the game's classes
void AKUGameModulesSetupContext();
void AKUGameModulesSetPaused(bool paused);
void AKUGameModulesStep();

#endif
