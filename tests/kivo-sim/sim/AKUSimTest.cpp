/*
 * Drives the simulation through its host calls, with a fresh context for each test: what exists
 * after set-up, how input devices are defined, and when queued touches reach the script. A touch
 * goes from the queue call to its sensor, and from there to a Lua callback that prints it when the
 * next running step begins. The printed elapsed time shows where in the step that happens. The
 * touch sensor has to be defined before touches are queued for it and before the script attaches
 * its callback.
 */
#include "SimTestContext.h"

#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/input/KIVOInputMgr.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/KIVOSim.h"

#include <gtest/gtest.h>

TEST(SimHost, SetupPublishesTheClassesAndAffirmsTheSingletonsBeforeAnyScript) {
	SimTestContext context;
	EXPECT_NE(KIVOActionMgr::Find(), nullptr);
	EXPECT_NE(KIVOInputMgr::Find(), nullptr);
	EXPECT_NE(KIVONodeMgr::Find(), nullptr);
	EXPECT_NE(KIVOPartitionResultMgr::Find(), nullptr);
	EXPECT_NE(KIVOSim::Find(), nullptr);
	// The script prints a line for each name that fails, so empty output means success. The type
	// test comes first because indexing a nil global would raise an error and end the loop.
	EXPECT_EQ(context.RunCaptured(
				  "for _, name in ipairs { 'KIVOAction', 'KIVOActionMgr', 'KIVOAnim', 'KIVOButtonSensor', 'KIVOCompassSensor',\n"
				  "    'KIVOCoroutine', 'KIVOEnvironment', 'KIVOEaseDriver', 'KIVOInputDevice', 'KIVOScriptNode',\n"
				  "    'KIVOInputMgr', 'KIVOJoystickSensor', 'KIVOKeyboardSensor', 'KIVOLocationSensor', 'KIVOMotionSensor',\n"
				  "    'KIVOPointerSensor', 'KIVOSim', 'KIVOTouchSensor', 'KIVOWheelSensor', 'KIVOGlyphCache',\n"
				  "    'KIVOFrameBufferTexture', 'KIVOMultiTexture', 'KIVOBitmapFontReader', 'KIVOFont', 'KIVOStaticGlyphCache',\n"
				  "    'KIVOTextBox', 'KIVOTextStyle', 'KIVOFreeTypeFontReader', 'KIVOLayer', 'KIVOLayerBridge', 'KIVOPartition',\n"
				  "    'KIVOParticleCallbackPlugin', 'KIVOParticleForce', 'KIVOParticleScript',\n"
				  "    'KIVOParticleState', 'KIVOParticlePexPlugin', 'KIVOParticleSystem', 'KIVOParticleTimedEmitter',\n"
				  "    'KIVOParticleDistanceEmitter', 'KIVOGrid', 'KIVOGridDeck2D', 'KIVOGridSpace', 'KIVOGridFancy',\n"
				  "    'KIVOMesh', 'KIVOScriptDeck', 'KIVOStretchPatch2D', 'KIVOSurfaceDeck2D',\n"
				  "    'KIVOGridPathGraph', 'KIVOPathFinder', 'KIVOPathTerrainDeck', 'KIVOVecPathGraph' } do\n"
				  "  local class = _G[name]\n"
				  "  if type(class) ~= 'table' or class.getClassName() ~= name then print('missing', name) end\n"
				  "end\n"),
		"");
}

namespace {

// the phone host's input set-up, with the touch sensor defined or not
void DefineInput(bool withTouch) {
	AKUSimSetInputConfigName("iPhone");
	AKUSimReserveInputDevices(1);
	AKUSimDefineInputDevice(0, "device");
	// Slots 0 to 3 are reserved even without the touch sensor, which leaves slot 3 free for a test
	// to fill later.
	AKUSimReserveDeviceSensors(0, 4);
	AKUSimDefineCompassSensor(0, 0, "compass");
	AKUSimDefineLevelSensor(0, 1, "level");
	AKUSimDefineLocationSensor(0, 2, "location");
	if (withTouch) AKUSimDefineTouchSensor(0, 3, "touch");
}

const char* const kPrintTouches =
	"KIVOInputMgr.device.touch:setCallback(function(eventType, index, x, y)\n"
	"  print('touch', KIVOSim.getElapsedTime(), eventType, x, y) end)\n";

} // namespace

TEST(SimHost, TouchesReachTheSensorAtTheStartOfTheNextStep) {
	SimTestContext context;
	DefineInput(false);
	// The sensor is checked when the event is queued, not when it is delivered: defining it on the
	// next line does not bring (1, 1) back.
	AKUSimQueueTouchEvent(0, 3, 1, true, 1.0f, 1.0f); // no touch sensor yet: dropped
	AKUSimDefineTouchSensor(0, 3, "touch");
	context.Run(kPrintTouches);
	// ids keep their low 8 bits: device 256 is device 0
	AKUSimQueueTouchEvent(256, 3, 1, true, 10.0f, 20.0f);
	AKUSimQueueTouchEvent(0, 2, 1, true, 5.0f, 5.0f); // the location sensor takes no touch
	// The time reads 0 because delivery comes before the step adds its 0.5; the release in the
	// next step reads 0.5.
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.5); }), "touch\t0\t0\t10\t20\n");
	AKUSimQueueTouchEvent(0, 3, 1, false, 10.0f, 20.0f);
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.5); }), "touch\t0.5\t2\t10\t20\n");
}

TEST(SimHost, ScreenValuesAndPausing) {
	SimTestContext context;
	DefineInput(true);
	AKUSimSetScreenSize(640, 960);
	AKUSimSetScreenDpi(326);
	AKUSimSetViewSize(640, 960);
	context.Run(kPrintTouches);
	AKUSimSetPaused(true);
	AKUSimQueueTouchEvent(0, 3, 1, true, 1.0f, 2.0f);
	// paused: the queue waits for the first running step
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.5); }), "");
	AKUSimSetPaused(false);
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.5); }), "touch\t0\t0\t1\t2\n");
	// Two steps of 0.5 were taken, but the paused one did not advance the clock, so it reads 0.5
	// and not 1.
	EXPECT_EQ(context.RunCaptured("print(KIVOEnvironment.horizontalResolution, KIVOEnvironment.verticalResolution,"
								  " KIVOEnvironment.screenDpi, KIVOSim.getElapsedTime())"),
		"640\t960\t326\t0.5\n");
}
