#include "kivo-app/KivoSignals.h"

#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-util/KIVOTaskThread.h"
#include "platform/dialog/SDLMessageBox.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/time.h>

namespace {

// how long the loop has to take a request before the Lua code is stopped,
// and before a second signal ends the process
const long kGraceMicroseconds = 500 * 1000;
// how long the last try may take
const long kLastTryMicroseconds = 2 * 1000 * 1000;

pthread_t sLoopThread;
volatile sig_atomic_t sRequests = 0;
volatile sig_atomic_t sTaken = 0;
// the second signal of a request not taken yet, which ends the process
volatile sig_atomic_t sFinalSignal = 0;
volatile sig_atomic_t sLastTryAsked = 0;
// the ending's bound ran out and its Lua code, if any runs, was asked to end
volatile sig_atomic_t sEndingStopAsked = 0;
// set once the loop is over: the run is ending, and no loop is left to take
// a request, so the next signal is a second one
volatile sig_atomic_t sEnding = 0;
void (*volatile sLastTry)() = nullptr;

// the signals the host handles, SIGALRM for its timer
const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};

void ArmTimer(long microseconds) {
	itimerval timer = {};
	timer.it_value.tv_sec = microseconds / 1000000;
	timer.it_value.tv_usec = microseconds % 1000000;
	setitimer(ITIMER_REAL, &timer, nullptr);
}

// Async-signal-safe: the signal's own action, as if no handler had been set.
void EndWith(int signal) {
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	sigaction(signal, &action, nullptr);
	sigset_t pending;
	sigemptyset(&pending);
	sigaddset(&pending, signal);
	pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
	raise(signal);
}

// From a hook of the running Lua code, outside the signal handler: what the
// host wants kept, the streams' buffers, then the end.
void LastTry() {
	if (void (*lastTry)() = sLastTry) lastTry();
	KIVOTaskThread::StopCurrentWorkers();
	fflush(nullptr);
	EndWith(sFinalSignal);
}

void OnGraceEnd() {
	if (sRequests == sTaken) return;
	if (!sFinalSignal) {
		KIVOLuaInterrupt::Interrupt();
	} else if (!sLastTryAsked) {
		sLastTryAsked = 1;
		// the ending runs what a last try would, and goes on for its bound
		if (!sEnding) KIVOLuaInterrupt::InterruptWith(&LastTry);
		ArmTimer(kLastTryMicroseconds);
	} else if (sEnding && !sEndingStopAsked) {
		// The ending did not end: Lua code that runs it ends the process from
		// its hook after the streams' buffers, or what it printed is lost.
		// Code blocked in C gets a grace more.
		sEndingStopAsked = 1;
		KIVOLuaInterrupt::InterruptWith(&LastTry);
		ArmTimer(kGraceMicroseconds);
	} else {
		// no Lua code ran for the last try, or it did not come back; or the
		// ending did not end
		EndWith(sFinalSignal);
	}
}

void OnSignal(int signal) {
	// hooks are set from the thread that runs Lua code
	if (!pthread_equal(pthread_self(), sLoopThread)) {
		pthread_kill(sLoopThread, signal);
		return;
	}
	if (signal == SIGALRM) {
		OnGraceEnd();
		return;
	}
	// a dialog up holds the loop: it goes, cancelled, so the loop takes the request
	SDLMessageBox::DismissAll();
	const bool waiting = sRequests > sTaken || sEnding;
	++sRequests;
	if (!waiting) {
		ArmTimer(kGraceMicroseconds);
		return;
	}
	// The ending (screenshot, session end, onFinish, teardown) is what the
	// host must not lose: stopped, a save would be lost. It keeps the grace
	// and the last try's bound before the process ends.
	if (!sEnding) KIVOLuaInterrupt::Interrupt();
	if (!sFinalSignal) {
		sFinalSignal = signal;
		ArmTimer(kGraceMicroseconds);
	}
}

} // namespace

void KivoSignals::Install() {
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	sLoopThread = pthread_self();
	sRequests = 0;
	sTaken = 0;
	sFinalSignal = 0;
	sLastTryAsked = 0;
	sEndingStopAsked = 0;
	sEnding = 0;
	struct sigaction action = {};
	action.sa_handler = OnSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	// a closed terminal ends the run as SIGTERM does, unless the run was
	// started to outlive it (nohup): a SIGHUP ignored from the start stays so
	struct sigaction hangUp = {};
	const bool keepHangUp = sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
	for (int signal : kHandledSignals) {
		if (signal != SIGHUP || !keepHangUp) sigaction(signal, &action, nullptr);
	}
}

void KivoSignals::SetLastTry(void (*lastTry)()) {
	sLastTry = lastTry;
}

void KivoSignals::Uninstall() {
	// a signal's count down that the ending had goes on through the teardown,
	// which may wait for other threads
	if (!sFinalSignal) ArmTimer(0);
	sLastTry = nullptr;
	KIVOLuaInterrupt::Clear();
	KIVOLuaInterrupt::SetMainState(nullptr);
}

bool KivoSignals::TakeQuitRequest() {
	if (sRequests == sTaken || sEnding) return false;
	EndRun();
	return true;
}

void KivoSignals::EndRun() {
	// a signal that came in between would be taken with no loop left, or
	// lose its timer
	sigset_t handled;
	sigset_t previous;
	sigemptyset(&handled);
	for (int signal : kHandledSignals) sigaddset(&handled, signal);
	pthread_sigmask(SIG_BLOCK, &handled, &previous);
	if (!sEnding) {
		sTaken = sRequests;
		ArmTimer(0);
		sFinalSignal = 0;
		sLastTryAsked = 0;
		sEndingStopAsked = 0;
		KIVOLuaInterrupt::Clear();
		sEnding = 1;
	}
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
