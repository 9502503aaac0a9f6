#ifndef KIVO_BUTTON_SENSOR_H
#define KIVO_BUTTON_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

#include <cstdint>

// Held, went-down and went-up bits of one button or key. The per-step bits
// are cleared at the start of every step; held follows the latest event.
struct KIVOButtonState {
	enum : uint32_t {
		IS_DOWN = 1 << 0,
		DOWN = 1 << 1,
		UP = 1 << 2,
	};

	static void Apply(uint32_t& state, bool down) {
		state = down ? (state | IS_DOWN | DOWN) : ((state & ~IS_DOWN) | UP);
	}
	static void ClearFrame(uint32_t& state) { state &= ~(DOWN | UP); }
};

// The state of one button.
class KIVOButtonSensor : public KIVOSensor {
public:
	KIVOButtonSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOButtonSensor>::Get(); }
	const char* TypeName() const override { return "KIVOButtonSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOButtonSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, bool down);
	void ClearFrameState() override;

private:
	// Pushes whether the state has the bit (or lacks it, for isUp).
	static int PushState(lua_State* L, uint32_t bit, bool set);

	static int _down(lua_State* L);
	static int _isDown(lua_State* L);
	static int _isUp(lua_State* L);
	static int _up(lua_State* L);

	uint32_t mState = 0;
};

#endif
