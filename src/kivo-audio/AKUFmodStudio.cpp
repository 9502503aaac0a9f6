/*
 * Connects the audio binding to the host: class setup for a new context, the frame update and the
 * mixer's pause, the last two handed to the sound system singleton.
 */
#include "kivo-audio/AKUFmodStudio.h"

#include "kivo-audio/KIVOFmodStudio.h"
#include "kivo-audio/KIVOFmodStudioChannel.h"
#include "kivo-audio/KIVOFmodStudioSound.h"
#include "kivo-core/KIVOModuleSetup.h"

void AKUFmodStudioSetupContext() {
	AKUFmodStudioClasses().Run();
}

void AKUFmodStudioStep() {
	KIVOFmodStudio::Get()->Update();
}

void AKUFmodStudioSetPaused(bool paused) {
	if (paused) {
		KIVOFmodStudio::Get()->MixerSuspend();
	} else {
		KIVOFmodStudio::Get()->MixerResume();
	}
}

const KIVOModuleSetup& AKUFmodStudioClasses() {
	// Built on the first call and shared by later ones.
	static const KIVOModuleSetup audio = KIVOModuleSetup()
		.Affirm<KIVOFmodStudio>()
		.Register<KIVOFmodStudio>()
		.Register<KIVOFmodStudioChannel>()
		.Register<KIVOFmodStudioSound>();
	return audio;
}
