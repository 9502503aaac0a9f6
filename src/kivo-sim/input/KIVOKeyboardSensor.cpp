/*
 * Tracks key states from queued events and answers script queries about them. ReadEvent updates a
 * key's bits and notes the key in mChanged, so that ClearFrameState at the next step visits the
 * noted keys instead of the whole table. The four script queries share PushKeyStates and differ
 * just in the bit they test and the value they want.
 */
#include "kivo-sim/input/KIVOKeyboardSensor.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/input/KIVOButtonSensor.h"

#include <cstring>

KIVOKeyboardSensor::KIVOKeyboardSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOKeyboardSensor::FillClassTable(KIVOLuaState& state) {
	KIVOSensor::FillClassTable(state);
	state.SetField(-1, "SHIFT", static_cast<uint32_t>(SHIFT));
	state.SetField(-1, "CONTROL", static_cast<uint32_t>(CONTROL));
	state.SetField(-1, "ALT", static_cast<uint32_t>(ALT));
}

void KIVOKeyboardSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"keyDown", _keyDown},
		{"keyIsDown", _keyIsDown},
		{"keyIsUp", _keyIsUp},
		{"keyUp", _keyUp},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOKeyboardSensor::WriteEvent(QXStream& queue, uint32_t keyCode, bool down) {
	queue.Write<uint32_t>(keyCode);
	queue.Write<uint8_t>(down ? 1 : 0);
}

void KIVOKeyboardSensor::ReadEvent(QXStream& queue) {
	const uint32_t keyCode = queue.Read<uint32_t>(0);
	const bool down = queue.Read<bool>(false);
	// Checked after both fields are read: returning earlier would leave payload bytes to be taken
	// for the next record's header.
	if (keyCode >= MAX_KEYS) return;

	uint32_t& key = mKeys[keyCode];
	// Read before Apply alters the bits; a key already carrying DOWN or UP is not added to the
	// list again.
	const bool listed = (key & (KIVOButtonState::DOWN | KIVOButtonState::UP)) != 0;
	KIVOButtonState::Apply(key, down);
	InvokeCallback(keyCode, down);
	if (!listed) mChanged[mChangedCount++] = keyCode;
}

void KIVOKeyboardSensor::ClearFrameState() {
	for (uint32_t i = 0; i < mChangedCount; ++i) {
		KIVOButtonState::ClearFrame(mKeys[mChanged[i]]);
	}
	mChangedCount = 0;
}

int KIVOKeyboardSensor::PushKeyStates(lua_State* L, uint32_t bit, bool set) {
	KIVOLuaState state(L);
	KIVOKeyboardSensor* self = KIVOLogMgr::LuaSetup<KIVOKeyboardSensor>(state, "U");
	if (!self) return 0;

	if (state.HasTypeAt(2, LUA_TSTRING)) {
		const char* keys = lua_tostring(L, 2);
		const size_t count = strlen(keys);
		// one result per byte: a string longer than the stack can hold gets none
		if (count > static_cast<size_t>(LUAI_MAXCSTACK) || !lua_checkstack(L, static_cast<int>(count))) return 0;
		for (size_t i = 0; i < count; ++i) {
			// The cast keeps bytes above 127 from turning negative. A string reaches codes 0-255,
			// so SHIFT (256) and the other modifiers need the numeric form. "ab" returns two
			// booleans, in that order.
			const uint8_t keyCode = static_cast<uint8_t>(keys[i]);
			state.Push(((self->GetKeyState(keyCode) & bit) != 0) == set);
		}
		return static_cast<int>(count);
	}
	if (state.HasTypeAt(2, LUA_TNUMBER)) {
		const uint32_t keyCode = state.ReadValue<uint32_t>(2, 0);
		// a code outside the table names no key: it is neither down nor up
		state.Push(keyCode < MAX_KEYS && ((self->mKeys[keyCode] & bit) != 0) == set);
		return 1;
	}
	state.ReportTypeMismatch(2, LUA_TNUMBER);
	return 0;
}

int KIVOKeyboardSensor::_keyDown(lua_State* L) {
	return PushKeyStates(L, KIVOButtonState::DOWN, true);
}

int KIVOKeyboardSensor::_keyIsDown(lua_State* L) {
	return PushKeyStates(L, KIVOButtonState::IS_DOWN, true);
}

// Tests the same bit as keyIsDown but wants it clear, so a key that was never pressed counts as
// up.
int KIVOKeyboardSensor::_keyIsUp(lua_State* L) {
	return PushKeyStates(L, KIVOButtonState::IS_DOWN, false);
}

int KIVOKeyboardSensor::_keyUp(lua_State* L) {
	return PushKeyStates(L, KIVOButtonState::UP, true);
}
