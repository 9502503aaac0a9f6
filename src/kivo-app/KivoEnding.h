#ifndef KIVO_ENDING_H
#define KIVO_ENDING_H

#include <functional>

// The end of a run, a game's and a script's alike, once its loop is over:
// the screenshot, the game's session end, onFinish, then the loads
// dropped, the streams' buffers written, the saves still pending run, and
// the engine's teardown. A signal from the start of the ending on
// stops none of its Lua code (see KivoSignals).
class KivoEnding {
public:
	struct Steps {
		// writes the screenshot asked for (null for none); false when that failed
		std::function<bool()> screenshot;
		// a game's session ends (SESSION_END) before onFinish
		bool sessionEnd = false;
		// the script ran: its screenshot and onFinish are due
		bool luaPart = true;
		// an error reported in a frame (a coroutine's, a callback's) fails the run
		bool frameErrorsFail = false;
	};

	// The whole ending; false when its screenshot, onFinish or a save still
	// pending failed, or a frame's error fails the run.
	static bool Run(const Steps& steps);

private:
	// the script's global onFinish, when it defined one; its Lua status
	static int CallOnFinish();
	// a full collection forceGC asked for, which no frame will run
	static void CollectAsked();
};

#endif
