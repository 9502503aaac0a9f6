/*
 * Makes the microphone sampler available to scripts by registering its Lua class.
 */
#include "kivo-audiosampler/AKUAudioSampler.h"

#include "kivo-audiosampler/KIVOAudioSampler.h"

void AKUAudioSamplerSetupContext() {
	KIVOAudioSampler::RegisterLuaType();
}
