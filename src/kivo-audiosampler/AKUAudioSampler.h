#ifndef AKU_AUDIO_SAMPLER_H
#define AKU_AUDIO_SAMPLER_H

// Registers the microphone sampler's script class in the current context.
void AKUAudioSamplerSetupContext();

#endif
