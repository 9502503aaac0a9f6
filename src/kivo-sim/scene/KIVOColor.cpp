/*
 * Keeps a colour that scripts can set, ease or tie to another node, and derives the final colour
 * that linked nodes read. Each node update rebuilds the final colour from the node's own, then
 * applies the inherited and the added one where those links exist. It leaves through COLOR_TRAIT,
 * which setParent ties to the child's INHERIT_COLOR. A change to the own colour shows in the final
 * one only after an update, so the script setters schedule one.
 */
#include "kivo-sim/scene/KIVOColor.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "kivo-sim/gfx/KIVOClearableView.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXFloat.h"


namespace {

const int kLengthIndex = 6;

// moveColor and seekColor: r, g, b, a from argument 2, the length, the mode.
// Eased changes go through attribute adds and so clamp; changes at once do not.
int MoveOrSeekColor(lua_State* L, bool seek) {
	KIVOLuaState state(L);
	KIVOColor* self = KIVOLogMgr::LuaSetup<KIVOColor>(state, "UNNNNN");
	if (!self) return 0;
	const QXColorVec& color = self->GetColor();
	// The order matches ATTR_R_COL to ATTR_A_COL, which are 0 to 3, so one index picks both the
	// component and its attribute.
	const float current[4] = {color.r, color.g, color.b, color.a};
	const float length = state.ReadValue<float>(kLengthIndex, 0.0f);

	// A positive length returns what the driver pushes; a missing, zero or negative one changes
	// the colour at once and returns nothing.
	if (length > 0.0f) {
		const uint32_t mode = state.ReadValue<uint32_t>(kLengthIndex + 1, QXEase::SMOOTH);
		KIVOEaseDriver* driver = KIVOEaseDriver::PushNew(state);
		if (seek) {
			KIVOEaseSeekArg args[4];
			for (uint32_t i = 0; i < 4; ++i) args[i] = {KIVOColor::KIVOColorAttr::Pack(i), current[i], 0.0f};
			driver->ParseSeekArgs(state, 2, *self, mode, args, 4);
		} else {
			KIVOEaseMoveArg args[4];
			for (uint32_t i = 0; i < 4; ++i) args[i] = {KIVOColor::KIVOColorAttr::Pack(i), 0.0f};
			driver->ParseMoveArgs(state, 2, *self, mode, args, 4);
		}
		return driver->StartAndPush(state, length);
	}

	float next[4];
	for (int i = 0; i < 4; ++i) {
		const float value = state.ReadValue<float>(2 + i, 0.0f);
		// From 0.5, a value of 0.25 moves to 0.75 but seeks to 0.25.
		next[i] = seek ? value : current[i] + value;
	}
	self->SetColor(QXColorVec(next[0], next[1], next[2], next[3]));
	self->ScheduleUpdate();
	return 0;
}

} // namespace

KIVOColor::KIVOColor() {
	SimpleRTTI<KIVONode>(this);
}

KIVOLuaClass* KIVOColor::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOColor>::Get();
}

void KIVOColor::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOColor>::Get()->FinishRegistration();
}

bool KIVOColor::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (!KIVOColorAttr::Check(attrID)) return false;
	// The check above has turned away ids of other classes, so the masked index can be compared
	// with this class's enum.
	const uint32_t index = attrID & ATTR_INDEX_MASK;
	float* const components[4] = {&mColor.r, &mColor.g, &mColor.b, &mColor.a};
	// This relies on the four components coming first in the enum; an entry placed before them
	// would shift the table.
	if (index <= ATTR_A_COL) {
		// every operation clamps, a get too: it hands out the value first
		const float value = attrOp.Apply<float>(*components[index], op, ATTR_READ_WRITE);
		*components[index] = QXFloat::Clamp(value, 0.0f, 1.0f);
		return true;
	}
	if (index == COLOR_TRAIT) {
		// Hands out a pointer to the member, for reading only, and that is the type OnNodeUpdate
		// asks its links for.
		attrOp.ApplyNoAdd<QXColorVec*>(&mFinalColor, op, ATTR_FLAG_READ);
		return true;
	}
	// ADD_COLOR and INHERIT_COLOR only name the ends of links
	return false;
}

void KIVOColor::OnNodeUpdate() {
	// Starting again from the own colour keeps tints from piling up from one update to the next.
	mFinalColor = mColor;
	if (const QXColorVec* inherited = GetLinkedValue<QXColorVec*>(KIVOColorAttr::Pack(INHERIT_COLOR), nullptr)) {
		mFinalColor.MultiplyBy(*inherited);
	}
	// Adding comes after multiplying, so the parent does not dim the added colour: 0.5 times 0.5
	// plus 0.25 is 0.5. The sum is not clamped here.
	if (const QXColorVec* added = GetLinkedValue<QXColorVec*>(KIVOColorAttr::Pack(ADD_COLOR), nullptr)) {
		mFinalColor.Add(*added);
	}
}

void KIVOColor::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	state.SetField(-1, "ATTR_R_COL", KIVOColorAttr::Pack(ATTR_R_COL));
	state.SetField(-1, "ATTR_G_COL", KIVOColorAttr::Pack(ATTR_G_COL));
	state.SetField(-1, "ATTR_B_COL", KIVOColorAttr::Pack(ATTR_B_COL));
	state.SetField(-1, "ATTR_A_COL", KIVOColorAttr::Pack(ATTR_A_COL));
	state.SetField(-1, "ADD_COLOR", KIVOColorAttr::Pack(ADD_COLOR));
	state.SetField(-1, "INHERIT_COLOR", KIVOColorAttr::Pack(INHERIT_COLOR));
	state.SetField(-1, "COLOR_TRAIT", KIVOColorAttr::Pack(COLOR_TRAIT));
}

void KIVOColor::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"moveColor", _moveColor},
		{"seekColor", _seekColor},
		{"setColor", _setColor},
		{"setParent", _setParent},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOColor::_moveColor(lua_State* L) {
	return MoveOrSeekColor(L, false);
}

int KIVOColor::_seekColor(lua_State* L) {
	return MoveOrSeekColor(L, true);
}

int KIVOColor::_setColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOColor* self = KIVOLogMgr::LuaSetup<KIVOColor>(state, "UNNN");
	if (!self) return 0;
	self->mColor = state.ReadColor(2, 0.0f, 0.0f, 0.0f, 1.0f);
	self->ScheduleUpdate();
	return 0;
}

int KIVOColor::_setParent(lua_State* L) {
	KIVOLuaState state(L);
	KIVOColor* self = KIVOLogMgr::LuaSetup<KIVOColor>(state, "U");
	if (!self) return 0;
	// nil or anything without a final colour takes the link away
	KIVONode* parent = state.GetLuaObject<KIVONode>(2, true);
	self->SetAttrLink(KIVOColorAttr::Pack(INHERIT_COLOR), parent, KIVOColorAttr::Pack(COLOR_TRAIT));
	return 0;
}
