#ifndef AKU_FMOD_STUDIO_H
#define AKU_FMOD_STUDIO_H

class KIVOModuleSetup;

// The audio binding's part of a new context: the sound system singleton,
// then the sound system, channel and sound script classes.
void AKUFmodStudioSetupContext();
// The sound system's update; the host calls it once per frame, after the
// simulation update.
void AKUFmodStudioStep();
// true suspends the mixer, false resumes it.
void AKUFmodStudioSetPaused(bool paused);

// What AKUFmodStudioSetupContext affirms and registers, in order.
const KIVOModuleSetup& AKUFmodStudioClasses();

#endif
