#ifndef AKU_SIM_H
#define AKU_SIM_H

#include <cstdint>

// The simulation library's host API. Every function works on the context
// the host selected (AKUSelectContext) and runs on the thread that steps
// the simulation. AKUSimSetupContext comes first, right after the core set-up.

void AKUSimSetupContext();
void AKUSimGfxContextReady();

// environment values "screenDpi", "horizontalResolution", "verticalResolution"
void AKUSimSetScreenDpi(int dpi);
void AKUSimSetScreenSize(int width, int height);
void AKUSimSetViewSize(int width, int height);

// Input set-up, once, before any event is queued. Ids and counts keep their
// low 8 bits.
void AKUSimSetInputConfigName(const char* name);
void AKUSimReserveInputDevices(int count);
void AKUSimDefineInputDevice(int deviceID, const char* name);
void AKUSimReserveDeviceSensors(int deviceID, int count);
void AKUSimDefineCompassSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefineLevelSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefineLocationSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefineTouchSensor(int deviceID, int sensorID, const char* name);
// the desktop's keyboard and mouse
void AKUSimDefineButtonSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefineKeyboardSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefinePointerSensor(int deviceID, int sensorID, const char* name);
void AKUSimDefineWheelSensor(int deviceID, int sensorID, const char* name);

// Input events, delivered at the start of the next step; an event for a
// device or sensor that does not resolve, or of another type, is dropped.
void AKUSimQueueCompassEvent(int deviceID, int sensorID, float heading);
void AKUSimQueueLevelEvent(int deviceID, int sensorID, float x, float y, float z);
void AKUSimQueueLocationEvent(int deviceID, int sensorID, double longitude, double latitude, double altitude,
	float hAccuracy, float vAccuracy, float speed);
void AKUSimQueueTouchEvent(int deviceID, int sensorID, uint32_t touchID, bool down, float x, float y);
void AKUSimQueueTouchCancel(int deviceID, int sensorID);
void AKUSimQueueButtonEvent(int deviceID, int sensorID, bool down);
// key codes 0-511: see KIVOKeyboardSensor
void AKUSimQueueKeyboardEvent(int deviceID, int sensorID, uint32_t keyCode, bool down);
void AKUSimQueuePointerEvent(int deviceID, int sensorID, int x, int y);
void AKUSimQueueWheelEvent(int deviceID, int sensorID, float delta);

// once per display refresh: the step, then the render
void AKUSimStep();
void AKUSimRender();
void AKUSimSetPaused(bool paused);

#endif
