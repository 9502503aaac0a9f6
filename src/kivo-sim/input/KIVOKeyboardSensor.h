#ifndef KIVO_KEYBOARD_SENSOR_H
#define KIVO_KEYBOARD_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

#include <cstdint>

// The state of every key of one keyboard: codes 0-255 are characters, the
// modifier keys sit above them. A step's housekeeping visits only the keys
// that changed in the step.
class KIVOKeyboardSensor : public KIVOSensor {
public:
	enum : uint32_t {
		SHIFT = 256,
		CONTROL = 257,
		ALT = 258,
	};

	static constexpr uint32_t MAX_KEYS = 512;

	KIVOKeyboardSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOKeyboardSensor>::Get(); }
	const char* TypeName() const override { return "KIVOKeyboardSensor"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOKeyboardSensor>::Get()->FinishRegistration(); }

	// An event for a key code outside the table is read and ignored.
	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, uint32_t keyCode, bool down);
	void ClearFrameState() override;

	// The key's state bits; 0 for a code outside the table.
	uint32_t GetKeyState(uint32_t keyCode) const { return keyCode < MAX_KEYS ? mKeys[keyCode] : 0; }

private:
	// One boolean per key named by argument 2 (a string of key bytes or one
	// key code): whether the key's state has the bit, or lacks it for keyIsUp.
	static int PushKeyStates(lua_State* L, uint32_t bit, bool set);

	static int _keyDown(lua_State* L);
	static int _keyIsDown(lua_State* L);
	static int _keyIsUp(lua_State* L);
	static int _keyUp(lua_State* L);

	uint32_t mKeys[MAX_KEYS] = {};
	uint32_t mChangedCount = 0;
	uint32_t mChanged[MAX_KEYS] = {};
};

#endif
