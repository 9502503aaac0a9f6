#ifndef KIVO_AUDIO_TESTS_AUDIO_TEST_CONTEXT_H
#define KIVO_AUDIO_TESTS_AUDIO_TEST_CONTEXT_H

#include "kivo-audio/AKUFmodStudio.h"
#include "kivo-audio/KIVOFmodStudio.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-util/AKUUtil.h"
#include "platform/audio/AudioSystem.h"

#include <vector>

// A context with the simulation, the utilities and the audio binding, set up
// in the host's order, mixing on demand: tests pull what they hear.
class AudioTestContext : public KIVOTestContext {
public:
	AudioTestContext() {
		AudioSystem::SetNullOutput(true);
		KIVOFmodStudio::SetLogEnabled(false);
		AKUSimSetupContext();
		AKUUtilSetupContext();
		AKUFmodStudioSetupContext();
	}

	// Stereo frames of the context's mixer.
	static std::vector<float> Pull(double seconds) {
		AudioSystem* system = KIVOFmodStudio::Get()->GetSoundSys();
		std::vector<float> out(static_cast<size_t>(seconds * system->GetOutputRate()) * 2);
		system->Mix(out.data(), static_cast<uint32_t>(out.size() / 2));
		return out;
	}

	// The action tree and the node graph moved on by a step.
	static void Step(float seconds) {
		KIVOActionMgr::Get()->Update(seconds);
		KIVONodeMgr::Get()->Update();
	}
};

#endif
