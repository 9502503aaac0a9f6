/*
 * Gives the host plain functions that drive the simulation by forwarding to the context's
 * singletons. AKUSimSetupContext comes first because it affirms the singletons and registers the
 * script classes; the host then describes its screen and input devices, queues events, and calls
 * the step and the render for each frame. Nothing about a context is stored here: the one static
 * is the set-up list. Device ids, sensor ids and counts are cut to a byte on the way through.
 */
#include "kivo-sim/sim/AKUSim.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/anim/KIVOAnim.h"
#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/anim/KIVOAnimCurveQuat.h"
#include "kivo-sim/anim/KIVOAnimCurveVec.h"
#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "kivo-sim/anim/KIVOEaseType.h"
#include "kivo-sim/anim/KIVOTimer.h"
#include "kivo-sim/decks/KIVOBoundsDeck.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGfxQuad2D.h"
#include "kivo-sim/decks/KIVOGfxQuadDeck2D.h"
#include "kivo-sim/decks/KIVOGfxQuadListDeck2D.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/decks/KIVOGridDeck2D.h"
#include "kivo-sim/decks/KIVOGridFancy.h"
#include "kivo-sim/decks/KIVOGridPathGraph.h"
#include "kivo-sim/decks/KIVOGridSpace.h"
#include "kivo-sim/decks/KIVOMesh.h"
#include "kivo-sim/decks/KIVOPathFinder.h"
#include "kivo-sim/decks/KIVOPathTerrainDeck.h"
#include "kivo-sim/decks/KIVOScriptDeck.h"
#include "kivo-sim/decks/KIVOStretchPatch2D.h"
#include "kivo-sim/decks/KIVOSurfaceDeck2D.h"
#include "kivo-sim/decks/KIVOTileDeck2D.h"
#include "kivo-sim/decks/KIVOVecPathGraph.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOFrameBufferTexture.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/gfx/KIVOIndexBuffer.h"
#include "kivo-sim/gfx/KIVOMultiTexture.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/gfx/KIVOVertexBuffer.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "kivo-sim/input/KIVOButtonSensor.h"
#include "kivo-sim/input/KIVOCompassSensor.h"
#include "kivo-sim/input/KIVOInputDevice.h"
#include "kivo-sim/input/KIVOInputMgr.h"
#include "kivo-sim/input/KIVOJoystickSensor.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "kivo-sim/input/KIVOLocationSensor.h"
#include "kivo-sim/input/KIVOMotionSensor.h"
#include "kivo-sim/input/KIVOPointerSensor.h"
#include "kivo-sim/input/KIVOTouchSensor.h"
#include "kivo-sim/input/KIVOWheelSensor.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/nodes/KIVOScriptNode.h"
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"
#include "kivo-sim/particles/KIVOParticleDistanceEmitter.h"
#include "kivo-sim/particles/KIVOParticleForce.h"
#include "kivo-sim/particles/KIVOParticlePexPlugin.h"
#include "kivo-sim/particles/KIVOParticleScript.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "kivo-sim/particles/KIVOParticleTimedEmitter.h"
#include "kivo-sim/scene/KIVOCamera.h"
#include "kivo-sim/scene/KIVOCameraAnchor2D.h"
#include "kivo-sim/scene/KIVOCameraFitter2D.h"
#include "kivo-sim/scene/KIVOColor.h"
#include "kivo-sim/scene/KIVODebugLines.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "kivo-sim/scene/KIVOLayer.h"
#include "kivo-sim/scene/KIVOLayerBridge.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "kivo-sim/scene/KIVOScissorRect.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "kivo-sim/scene/KIVOTransformList.h"
#include "kivo-sim/scene/KIVOViewport.h"
#include "kivo-sim/text/KIVOBitmapFontReader.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOFreeTypeFontReader.h"
#include "kivo-sim/text/KIVOGlyphCache.h"
#include "kivo-sim/text/KIVOStaticGlyphCache.h"
#include "kivo-sim/sim/KIVOCoroutine.h"
#include "kivo-sim/sim/KIVOEnvironment.h"
#include "kivo-sim/sim/KIVOSim.h"
#include "kivo-sim/text/KIVOTextBundle.h"
#include "kivo-sim/text/KIVOTextBox.h"
#include "kivo-sim/text/KIVOTextStyle.h"
#include "qx-util/maths/QXSaturate.h"

namespace {

// The simulation library's singletons, then its script classes, each in
// their fixed order: type ids follow first use, and a context is torn down
// from the highest id. A class joins the list at its place when it lands.
const KIVOModuleSetup& SimSetup() {
	// Built on the first call and kept, so every context set up later runs the same list in the
	// same order. The list is not quite alphabetical, and sorting it would change the order. Most
	// singletons appear twice, once affirmed and once registered as a script class; KIVONodeMgr
	// and KIVOPartitionResultMgr are affirmed only.
	static const KIVOModuleSetup setup = KIVOModuleSetup()
		.Affirm<KIVOGfxDevice>()
		.Affirm<KIVOActionMgr>()
		.Affirm<KIVOInputMgr>()
		.Affirm<KIVONodeMgr>()
		.Affirm<KIVOVertexFormatMgr>()
		.Affirm<KIVOShaderMgr>()
		.Affirm<KIVODraw>()
		.Affirm<KIVODebugLines>()
		.Affirm<KIVOPartitionResultMgr>()
		.Affirm<KIVOSim>()
		.Affirm<KIVORenderMgr>()
		.Register<KIVOAction>()
		.Register<KIVOActionMgr>()
		.Register<KIVOAnim>()
		.Register<KIVOAnimCurve>()
		.Register<KIVOAnimCurveQuat>()
		.Register<KIVOAnimCurveVec>()
		.Register<KIVOBoundsDeck>()
		.Register<KIVOButtonSensor>()
		.Register<KIVOCamera>()
		.Register<KIVOCameraAnchor2D>()
		.Register<KIVOCameraFitter2D>()
		.Register<KIVOColor>()
		.Register<KIVOCompassSensor>()
		.Register<KIVOCoroutine>()
		.Register<KIVODebugLines>()
		.Register<KIVODeckRemapper>()
		.Register<KIVODraw>()
		.Register<KIVOEnvironment>()
		.Register<KIVOEaseDriver>()
		.Register<KIVOEaseType>()
		.Register<KIVOFrameBuffer>()
		.Register<KIVOFrameBufferTexture>()
		.Register<KIVOGfxDevice>()
		.Register<KIVOGfxQuad2D>()
		.Register<KIVOGfxQuadDeck2D>()
		.Register<KIVOGfxQuadListDeck2D>()
		.Register<KIVOGrid>()
		.Register<KIVOGridDeck2D>()
		.Register<KIVOGridSpace>()
		.Register<KIVOGridPathGraph>()
		.Register<KIVOGridFancy>()
		.Register<KIVOImage>()
		.Register<KIVOImageTexture>()
		.Register<KIVOIndexBuffer>()
		.Register<KIVOInputDevice>()
		.Register<KIVOInputMgr>()
		.Register<KIVOJoystickSensor>()
		.Register<KIVOKeyboardSensor>()
		.Register<KIVOLayer>()
		.Register<KIVOLayerBridge>()
		.Register<KIVOLocationSensor>()
		.Register<KIVOMesh>()
		.Register<KIVOMotionSensor>()
		.Register<KIVOMultiTexture>()
		.Register<KIVOParticleCallbackPlugin>()
		.Register<KIVOParticleDistanceEmitter>()
		.Register<KIVOParticleForce>()
		.Register<KIVOParticleScript>()
		.Register<KIVOParticleState>()
		.Register<KIVOParticleSystem>()
		.Register<KIVOParticleTimedEmitter>()
		.Register<KIVOPartition>()
		.Register<KIVOPathFinder>()
		.Register<KIVOPathTerrainDeck>()
		.Register<KIVOPointerSensor>()
		.Register<KIVOProp>()
		.Register<KIVORenderMgr>()
		.Register<KIVOScissorRect>()
		.Register<KIVOScriptDeck>()
		.Register<KIVOScriptNode>()
		.Register<KIVOShader>()
		.Register<KIVOShaderMgr>()
		.Register<KIVOSim>()
		.Register<KIVOStretchPatch2D>()
		.Register<KIVOSurfaceDeck2D>()
		.Register<KIVOTexture>()
		.Register<KIVOTileDeck2D>()
		.Register<KIVOTimer>()
		.Register<KIVOTouchSensor>()
		.Register<KIVOTransform>()
		.Register<KIVOTransformList>()
		.Register<KIVOVecPathGraph>()
		.Register<KIVOVertexBuffer>()
		.Register<KIVOVertexFormat>()
		.Register<KIVOVertexFormatMgr>()
		.Register<KIVOViewport>()
		.Register<KIVOWheelSensor>()
		.Register<KIVOBitmapFontReader>()
		.Register<KIVOGlyphCache>()
		.Register<KIVOFont>()
		.Register<KIVOStaticGlyphCache>()
		.Register<KIVOTextBundle>()
		.Register<KIVOTextBox>()
		.Register<KIVOTextStyle>()
		.Register<KIVOParticlePexPlugin>()
		.Register<KIVOFreeTypeFontReader>();
	return setup;
}

// Values outside 0 to 255 wrap instead of being clamped: 256 becomes 0, 257 becomes 1 and -1
// becomes 255.
uint8_t LowByte(int value) {
	return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

void AKUSimSetupContext() {
	SimSetup().Run();
	// Has to follow Run, which is what registers KIVOEnvironment among the other classes.
	KIVOEnvironment::AfterSimSetup();
}

void AKUSimGfxContextReady() {
	// Kept apart from the context set-up, which only affirms the device, so the host can call it
	// once its graphics context is there.
	KIVOGfxDevice::Get()->SetupContext();
}

void AKUSimSetScreenDpi(int dpi) {
	// The key is plain text that the compiler cannot check: whoever reads the value must use the
	// same spelling.
	KIVOEnvironment::Get()->SetValue<int>("screenDpi", dpi);
}

void AKUSimSetScreenSize(int width, int height) {
	// Only records the two numbers. The size that is drawn to is the device's, set by
	// AKUSimSetViewSize, so a change of screen may need both calls.
	KIVOEnvironment* environment = KIVOEnvironment::Get();
	environment->SetValue<int>("horizontalResolution", width);
	environment->SetValue<int>("verticalResolution", height);
}

void AKUSimSetViewSize(int width, int height) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// a size below zero is no size
	const uint32_t viewWidth = QXSaturate<uint32_t>(width);
	// Saturating turns -1 into 0, where a plain cast would make it 4294967295.
	const uint32_t viewHeight = QXSaturate<uint32_t>(height);
	// A host may report the same size again and again; stopping here spares scripts a resize event
	// when nothing changed.
	if (viewWidth == device->GetViewWidth() && viewHeight == device->GetViewHeight()) return;
	// The device takes the new size before the listener runs, so a script that asks it during the
	// event gets the same numbers as its arguments.
	device->SetDefaultBufferSize(viewWidth, viewHeight);

	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// With no listener there is nothing to call. Otherwise the function is now on the stack, and
	// the two sizes must be pushed after it, width first.
	if (!device->FetchListener(KIVOGfxDevice::EVENT_RESIZE, state)) return;
	state.Push(viewWidth);
	state.Push(viewHeight);
	// Two arguments and no results. The call is protected, so an error in the script does not
	// unwind through the host.
	state.ProtectedCall(2, 0);
}

void AKUSimSetInputConfigName(const char* name) {
	KIVOInputMgr::Get()->SetConfigName(name);
}

void AKUSimReserveInputDevices(int count) {
	// The count is a byte, so 255 is the most that can be asked for; 256 would reserve 0.
	KIVOInputMgr::Get()->ReserveDevices(LowByte(count));
}

void AKUSimDefineInputDevice(int deviceID, const char* name) {
	KIVOInputMgr::Get()->DefineDevice(LowByte(deviceID), name);
}

void AKUSimReserveDeviceSensors(int deviceID, int count) {
	// Both numbers are cut separately, which limits one device to 255 sensors per call.
	KIVOInputMgr::Get()->ReserveSensors(LowByte(deviceID), LowByte(count));
}

void AKUSimDefineCompassSensor(int deviceID, int sensorID, const char* name) {
	// The functions that define sensors differ only in the type passed last. It must suit the
	// queue function used later for the same ids, since an event of another type is dropped.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::COMPASS);
}

void AKUSimDefineLevelSensor(int deviceID, int sensorID, const char* name) {
	// The type is called MOTION while the host API says level: this is the sensor that
	// AKUSimQueueLevelEvent feeds.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::MOTION);
}

void AKUSimDefineLocationSensor(int deviceID, int sensorID, const char* name) {
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::LOCATION);
}

void AKUSimDefineTouchSensor(int deviceID, int sensorID, const char* name) {
	// One sensor covers many fingers, as each touch event carries its own touch id.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::TOUCH);
}

void AKUSimDefineButtonSensor(int deviceID, int sensorID, const char* name) {
	// A button event has no button number, so each button, such as left and right on a mouse,
	// needs a sensor of its own.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::BUTTON);
}

void AKUSimDefineKeyboardSensor(int deviceID, int sensorID, const char* name) {
	// Unlike buttons, all keys share one sensor, and the event's key code tells them apart.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::KEYBOARD);
}

void AKUSimDefinePointerSensor(int deviceID, int sensorID, const char* name) {
	// A pointer reports a position and nothing else; a mouse's buttons and wheel are defined as
	// separate sensors.
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::POINTER);
}

void AKUSimDefineWheelSensor(int deviceID, int sensorID, const char* name) {
	KIVOInputMgr::Get()->DefineSensor(LowByte(deviceID), LowByte(sensorID), name, KIVOSensor::WHEEL);
}

void AKUSimQueueCompassEvent(int deviceID, int sensorID, float heading) {
	// The heading goes on as given, with no wrapping or change of unit here.
	KIVOInputMgr::Get()->QueueCompassEvent(LowByte(deviceID), LowByte(sensorID), heading);
}

void AKUSimQueueLevelEvent(int deviceID, int sensorID, float x, float y, float z) {
	// The ids must name a sensor made by AKUSimDefineLevelSensor.
	KIVOInputMgr::Get()->QueueLevelEvent(LowByte(deviceID), LowByte(sensorID), x, y, z);
}

void AKUSimQueueLocationEvent(int deviceID, int sensorID, double longitude, double latitude, double altitude,
	float hAccuracy, float vAccuracy, float speed) {
	// Longitude comes before latitude, and as both are doubles a swapped pair would still compile.
	// Double matters: near 180 degrees a float moves in steps of about 0.000015 degrees, more than
	// a metre at the equator.
	KIVOInputMgr::Get()->QueueLocationEvent(LowByte(deviceID), LowByte(sensorID), longitude, latitude, altitude,
		hAccuracy, vAccuracy, speed);
}

void AKUSimQueueTouchEvent(int deviceID, int sensorID, uint32_t touchID, bool down, float x, float y) {
	// The touch id is passed whole, not cut to a byte like the other two, so a host can use its
	// system's own large ids without two fingers falling together.
	KIVOInputMgr::Get()->QueueTouchEvent(LowByte(deviceID), LowByte(sensorID), touchID, down, x, y);
}

void AKUSimQueueTouchCancel(int deviceID, int sensorID) {
	// Takes no touch id, so the cancel is addressed to the sensor and not to one finger.
	KIVOInputMgr::Get()->QueueTouchCancel(LowByte(deviceID), LowByte(sensorID));
}

void AKUSimQueueButtonEvent(int deviceID, int sensorID, bool down) {
	KIVOInputMgr::Get()->QueueButtonEvent(LowByte(deviceID), LowByte(sensorID), down);
}

void AKUSimQueueKeyboardEvent(int deviceID, int sensorID, uint32_t keyCode, bool down) {
	// The key code must not go through LowByte: codes reach 511, and 300 would turn into 44.
	KIVOInputMgr::Get()->QueueKeyboardEvent(LowByte(deviceID), LowByte(sensorID), keyCode, down);
}

void AKUSimQueuePointerEvent(int deviceID, int sensorID, int x, int y) {
	// Positions are whole numbers here, while touch positions are floats.
	KIVOInputMgr::Get()->QueuePointerEvent(LowByte(deviceID), LowByte(sensorID), x, y);
}

void AKUSimQueueWheelEvent(int deviceID, int sensorID, float delta) {
	// The value is a movement and not a position, so events queued one after another each count.
	KIVOInputMgr::Get()->QueueWheelEvent(LowByte(deviceID), LowByte(sensorID), delta);
}

void AKUSimStep() {
	// Events queued since the last step are delivered in here, so whatever should affect this
	// frame has to be queued before the call.
	KIVOSim::Get()->Update();
}

void AKUSimRender() {
	// Separate from the step, and called after it so that the frame shows what the step has just
	// worked out.
	KIVORenderMgr::Get()->RenderFrame();
}

void AKUSimSetPaused(bool paused) {
	// No paused flag is kept here, so repeating a value calls Pause or Resume again.
	if (paused) {
		KIVOSim::Get()->Pause();
	} else {
		KIVOSim::Get()->Resume();
	}
}
