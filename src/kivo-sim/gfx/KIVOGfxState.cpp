/*
 * Sets up the bindable base object by passing KIVOLuaObject to SimpleRTTI.
 */
#include "kivo-sim/gfx/KIVOGfxState.h"

KIVOGfxState::KIVOGfxState() {
	SimpleRTTI<KIVOLuaObject>(this);
}
