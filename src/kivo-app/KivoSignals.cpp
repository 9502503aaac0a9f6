#include "kivo-app/KivoSignals.h"

#include "kivo-core/KIVOLuaInterrupt.h"

#include <SDL.h>

#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <sys/time.h>

namespace {

// how long the loop has to take a request before the Lua code is stopped
const long kGraceMicroseconds = 500 * 1000;

pthread_t sLoopThread;
volatile sig_atomic_t sRequests = 0;
volatile sig_atomic_t sTaken = 0;

void ArmTimer(long microseconds) {
	itimerval timer = {};
	timer.it_value.tv_sec = microseconds / 1000000;
	timer.it_value.tv_usec = microseconds % 1000000;
	setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnSignal(int signal) {
	// hooks are set from the thread that runs Lua code
	if (!pthread_equal(pthread_self(), sLoopThread)) {
		pthread_kill(sLoopThread, signal);
		return;
	}
	if (signal == SIGALRM) {
		if (sRequests > sTaken) KIVOLuaInterrupt::Interrupt();
		return;
	}
	const bool waiting = sRequests > sTaken;
	++sRequests;
	if (waiting) {
		KIVOLuaInterrupt::Interrupt();
	} else {
		ArmTimer(kGraceMicroseconds);
	}
}

} // namespace

void KivoSignals::Install() {
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	sLoopThread = pthread_self();
	sRequests = 0;
	sTaken = 0;
	struct sigaction action = {};
	action.sa_handler = OnSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (int signal : {SIGINT, SIGTERM, SIGALRM}) sigaction(signal, &action, nullptr);
}

void KivoSignals::Uninstall() {
	ArmTimer(0);
	KIVOLuaInterrupt::Clear();
	KIVOLuaInterrupt::SetMainState(nullptr);
}

bool KivoSignals::TakeQuitRequest() {
	if (sRequests == sTaken) return false;
	sTaken = sRequests;
	ArmTimer(0);
	KIVOLuaInterrupt::Clear();
	return true;
}
