#ifndef KIVO_UPWARD_CALLS_H
#define KIVO_UPWARD_CALLS_H

#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXMetaAffine3D.h"

#include <cstdint>

class KIVOLuaState;
class KIVONode;

// Every call a folder of the simulation makes to a class in a folder above
// it, in one list. They are declared here, below every folder, and defined
// in sim/, which registers every class and so may include them all: the
// folder order holds for includes, and this list is what runs against it.
//
// The calls that go further up, to libraries built on the simulation, are
// hooks those libraries set when they set up a context (or a run), and do
// nothing until then: KIVOSim::SetTaskDeliveryHook (kivo-util delivers
// finished tasks each frame), KIVOSim::SetTransferPumpHook
// (kivo-http-client moves transfers each frame), KIVOSim's host hooks
// (SetEnterFullscreenModeHook, SetExitFullscreenModeHook,
// SetOpenWindowHook, SetStepChangedHook: the host's window and frame
// pacing) and, in kivo-core, KIVOScriptBytes::SetReadHook (kivo-util reads
// data buffers as script bytes), KIVOLuaInterrupt::SetBeforeExit (kivo-app
// marks the run's end when a script calls os.exit) and
// KIVOLuaState::SetSignatureRecorder (kivo-cli's "kivo.signatures" module
// records the first signature check a call makes, for the reference tool).
class KIVOUpwardCalls {
public:
	// anim/, the ease drivers: the float field of a transform (scene/) that a
	// link may add to directly, in place of an attribute operation; null for
	// none.
	static float* TransformFloatField(KIVONode& node, uint32_t attrID);
	// decks/: the local-to-world matrix of the transform (scene/) at the
	// position, brought up to date first; null without one (an object of
	// another class is logged).
	static const QXMetaAffine3D<float>* TransformFromLua(KIVOLuaState& state, int index);
	// gfx/, the clearable views: a colour node (scene/) read from a script,
	// null (logged as any object of another class is) for none; and a colour
	// node's final colour.
	static KIVONode* ColorNodeFromLua(KIVOLuaState& state, int index);
	static QXColorVec ColorNodeFinalColor(KIVONode& node);
	// gfx/, the resources: the render manager's (scene/) frame count, which
	// resources stamp when bound; 0 without one.
	static uint32_t RenderCounter();
};

#endif
