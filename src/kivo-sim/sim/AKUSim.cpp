#include "kivo-sim/sim/AKUSim.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-sim/sim/KIVOEnvironment.h"
#include "kivo-sim/sim/KIVOSim.h"

namespace {

// The simulation library's singletons, then its script classes, each in
// their fixed order: type ids follow first use, and a context is torn down
// from the highest id. A class joins the list at its place when it lands.
const KIVOModuleSetup& SimSetup() {
	static const KIVOModuleSetup setup = KIVOModuleSetup()
		.Affirm<KIVOSim>()
		.Register<KIVOEnvironment>()
		.Register<KIVOSim>();
	return setup;
}

} // namespace

void AKUSimSetupContext() {
	SimSetup().Run();
	KIVOEnvironment::AfterSimSetup();
}

void AKUSimGfxContextReady() {
	// nothing to prepare until there is a graphics device
}

void AKUSimSetScreenDpi(int dpi) {
	KIVOEnvironment::Get()->SetValue<int>("screenDpi", dpi);
}

void AKUSimSetScreenSize(int width, int height) {
	KIVOEnvironment* environment = KIVOEnvironment::Get();
	environment->SetValue<int>("horizontalResolution", width);
	environment->SetValue<int>("verticalResolution", height);
}

void AKUSimSetViewSize(int, int) {
	// the view size belongs to the graphics device's default frame buffer
}

void AKUSimStep() {
	KIVOSim::Get()->Update();
}

void AKUSimRender() {
	// nothing draws until there is a render manager
}

void AKUSimSetPaused(bool paused) {
	if (paused) {
		KIVOSim::Get()->Pause();
	} else {
		KIVOSim::Get()->Resume();
	}
}
