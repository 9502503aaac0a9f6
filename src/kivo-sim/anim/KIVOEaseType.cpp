/*
 * Fills the script class table with the ease numbers of QXEase, which scripts hand back as the
 * mode of a link, a move or a curve key.
 */
#include "kivo-sim/anim/KIVOEaseType.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/maths/QXEase.h"

KIVOLuaClass* KIVOEaseType::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOEaseType>::Get();
}

void KIVOEaseType::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOEaseType>::Get()->FinishRegistration();
}

// Only the constants: the instance has no methods of its own.
void KIVOEaseType::FillClassTable(KIVOLuaState& state) {
	// Index -1 is the class table on top of the Lua stack; the values come straight from the enum,
	// so scripts and C++ agree on them.
	state.SetField(-1, "EASE_IN", static_cast<uint32_t>(QXEase::EASE_IN));
	state.SetField(-1, "EASE_OUT", static_cast<uint32_t>(QXEase::EASE_OUT));
	state.SetField(-1, "FLAT", static_cast<uint32_t>(QXEase::FLAT));
	state.SetField(-1, "LINEAR", static_cast<uint32_t>(QXEase::LINEAR));
	state.SetField(-1, "SHARP_EASE_IN", static_cast<uint32_t>(QXEase::SHARP_EASE_IN));
	state.SetField(-1, "SHARP_EASE_OUT", static_cast<uint32_t>(QXEase::SHARP_EASE_OUT));
	state.SetField(-1, "SHARP_SMOOTH", static_cast<uint32_t>(QXEase::SHARP_SMOOTH));
	// setLink, moveAttr and seekAttr fall back on this one when the script gives no ease type.
	state.SetField(-1, "SMOOTH", static_cast<uint32_t>(QXEase::SMOOTH));
	state.SetField(-1, "SOFT_EASE_IN", static_cast<uint32_t>(QXEase::SOFT_EASE_IN));
	state.SetField(-1, "SOFT_EASE_OUT", static_cast<uint32_t>(QXEase::SOFT_EASE_OUT));
	state.SetField(-1, "SOFT_SMOOTH", static_cast<uint32_t>(QXEase::SOFT_SMOOTH));
}
