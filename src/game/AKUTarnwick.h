#ifndef AKU_TARNWICK_H
#define AKU_TARNWICK_H

// The game's classes in a new context, once the simulation library is set
// up: the leg geometry generator, and the build information global that the
// host fills right after.
void AKUTarnwickGeometrySetupContext();
void AKUTarnwickInfoSetupContext();

#endif
