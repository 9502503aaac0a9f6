#ifndef AKU_SIM_H
#define AKU_SIM_H

// The simulation library's host API. Every function works on the context
// the host selected (AKUSelectContext) and runs on the thread that steps
// the simulation. AKUSimSetupContext comes first, right after the core set-up.

void AKUSimSetupContext();
void AKUSimGfxContextReady();

// environment values "screenDpi", "horizontalResolution", "verticalResolution"
void AKUSimSetScreenDpi(int dpi);
void AKUSimSetScreenSize(int width, int height);
void AKUSimSetViewSize(int width, int height);

// once per display refresh: the step, then the render
void AKUSimStep();
void AKUSimRender();
void AKUSimSetPaused(bool paused);

#endif
