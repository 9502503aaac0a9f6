#ifndef KIVO_SENSOR_H
#define KIVO_SENSOR_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/streams/QXStream.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

// Base of the input sensors. A device creates one per defined slot; once per
// simulation step the input manager clears every sensor's per-step state and
// then hands each queued record to the sensor it names.
class KIVOSensor : public KIVOLuaObject {
public:
	// The type id travels in every record header and picks the class a device creates.
	enum : uint32_t {
		BUTTON = 0,
		COMPASS = 1,
		JOYSTICK = 2,
		KEYBOARD = 3,
		MOTION = 4,
		LOCATION = 5,
		POINTER = 6,
		TOUCH = 7,
		WHEEL = 8,
		TOTAL = 9,
	};

	// Record header: device id, sensor id, sensor type, one byte each.
	static constexpr uint32_t HEADER_SIZE = 3;

	KIVOSensor();
	~KIVOSensor() override;

	// The queue stands just behind a header naming this sensor; consumes
	// exactly this type's payload and applies it.
	virtual void ReadEvent(QXStream& queue) = 0;
	// Start of every simulation step, before any of its records.
	virtual void ClearFrameState() {}

	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Moves the queue past the payload of one record of the type; false for a
	// type whose payload length is unknown.
	static bool SkipEvent(QXStream& queue, uint32_t type);

	uint32_t GetType() const { return mType; }
	void SetType(uint32_t type) { mType = type; }
	const STLString& GetName() const { return mName; }
	void SetName(const char* name) { mName = name ? name : ""; }
	bool HasCallback() const { return static_cast<bool>(mCallback); }

protected:
	// Calls the script callback, if one is set, with the arguments as Lua
	// values, in protected mode: an error is reported and does not reach the
	// dispatch.
	template <typename... ARGS>
	void InvokeCallback(ARGS... args) {
		if (!mCallback) return;
		KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
		if (!runtime) return;
		KIVOScopedLuaState state = runtime->ScopedState();
		if (!mCallback.PushValue(state)) return;
		(state.Push(args), ...);
		state.ProtectedCall(static_cast<int>(sizeof...(args)), 0);
	}

	static int _setCallback(lua_State* L);

	uint32_t mType = TOTAL;
	STLString mName;
	KIVOLuaStrongRef mCallback;
};

#endif
