#include "kivo-app/KivoSignals.h"

#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-util/KIVOTaskThread.h"
#include "platform/dialog/SDLMessageBox.h"
#include "qx-util/system/QXChildProcesses.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const long kGraceMicroseconds = 500 * 1000;
// how often a grace that began in the start-up looks for the script's code
const long kStartingMicroseconds = 20 * 1000;
const long kBoundMicroseconds = 2 * 1000 * 1000;

// the phases of the table in the header, in their order
enum Phase : sig_atomic_t { RUNNING, GRACE, STOPPED, SECOND, LAST_TRY, ENDING, TEARDOWN };

pthread_t sLoopThread;
volatile sig_atomic_t sPhase = RUNNING;
// the signal the process ends with: the latest of the run's, the first of the ending's
volatile sig_atomic_t sSignal = 0;
// in the ending and the teardown: 0 without a signal, 1 while the bound
// runs, 2 once its Lua code was stopped
volatile sig_atomic_t sCountdown = 0;
void (*volatile sLastTry)() = nullptr;
// a grace that began before any Lua code could hear a stop: it counts from
// the moment some can, so the start-up's length takes none of it
volatile sig_atomic_t sGraceWaitsForLua = 0;

// the signals the host handles, SIGALRM for its timer
const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};

void ArmTimer(long microseconds) {
	itimerval timer = {};
	timer.it_value.tv_sec = microseconds / 1000000;
	timer.it_value.tv_usec = microseconds % 1000000;
	setitimer(ITIMER_REAL, &timer, nullptr);
}

// Async-signal-safe.
void SetAction(int signal, void (*handler)(int)) {
	struct sigaction action = {};
	action.sa_handler = handler;
	sigemptyset(&action.sa_mask);
	sigaction(signal, &action, nullptr);
}

// Async-signal-safe: the signal's own action, as if no handler had been set.
void EndWith(int signal) {
	SetAction(signal, SIG_DFL);
	sigset_t pending;
	sigemptyset(&pending);
	sigaddset(&pending, signal);
	pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
	raise(signal);
}

// Only the run's own output: any other stream's lock may be a worker's,
// held through a long read.
void FlushPrinted() {
	fflush(stdout);
	fflush(stderr);
}

// From a hook of the running Lua code: what the host wants kept (the
// ending keeps it itself), the saves pending, the streams' buffers, then
// the end.
void LastTry() {
	void (*lastTry)() = sLastTry;
	if (lastTry && sPhase == LAST_TRY) lastTry();
	KIVOMainThreadTaskSubscriber::FinishAtEnd();
	FlushPrinted();
	EndWith(sSignal);
}

void OnTimer() {
	switch (sPhase) {
	case GRACE:
		if (!KIVOLuaInterrupt::HasMainState()) {
			sGraceWaitsForLua = 1;
			ArmTimer(kStartingMicroseconds);
			break;
		}
		if (sGraceWaitsForLua) {
			sGraceWaitsForLua = 0;
			ArmTimer(kGraceMicroseconds);
			break;
		}
		KIVOLuaInterrupt::Interrupt();
		sPhase = STOPPED;
		ArmTimer(kGraceMicroseconds);
		break;
	case STOPPED:
		// Lua code that caught the stop waits for a second signal; code
		// blocked in C never heard it
		if (KIVOLuaInterrupt::Reached()) break;
		[[fallthrough]];
	case SECOND:
		sPhase = LAST_TRY;
		SetAction(SIGPIPE, SIG_IGN);
		KIVOLuaInterrupt::InterruptWith(&LastTry);
		ArmTimer(kBoundMicroseconds);
		break;
	case ENDING:
		if (sCountdown == 1) {
			sCountdown = 2;
			KIVOLuaInterrupt::InterruptWith(&LastTry);
			ArmTimer(kGraceMicroseconds);
			break;
		}
		EndWith(sSignal);
		break;
	case LAST_TRY:
	case TEARDOWN:
		EndWith(sSignal);
		break;
	default:
		break;
	}
}

// Sent by this process itself: a signal handed to the thread that runs Lua
// code, or a SIGINT a command died of.
bool FromThisProcess(const siginfo_t* info) {
	return info->si_code == SI_TKILL && info->si_pid == getpid();
}

void OnSignal(int signal, siginfo_t* info, void*) {
	if (signal != SIGALRM && !FromThisProcess(info)) {
		// the kernel's SIGINT is a terminal's, sent to its whole foreground
		// job; its SIGHUP, a terminal closed, goes to the controlling process alone
		const bool toTheJob = info->si_code == SI_KERNEL && signal != SIGHUP;
		// a terminal's Ctrl+C reached os.execute's command too: the run
		// goes by what becomes of that, as under the C library's system()
		if (toTheJob && signal == SIGINT && QXChildProcesses::Waiting()) return;
		// held before the commands are walked: one starting meanwhile hears it either way
		if (sPhase < ENDING) QXChildProcesses::HoldStop(signal);
		// the commands the run waits for end with it, as a terminal's job does
		if (!toTheJob) QXChildProcesses::PassOn(signal);
	}
	// hooks are set from the thread that runs Lua code
	if (!pthread_equal(pthread_self(), sLoopThread)) {
		pthread_kill(sLoopThread, signal);
		return;
	}
	if (signal == SIGALRM) {
		OnTimer();
		return;
	}
	// a dialog up holds the loop: it goes, cancelled, so the loop takes the request
	SDLMessageBox::DismissAll();
	switch (sPhase) {
	case RUNNING:
		sSignal = signal;
		sPhase = GRACE;
		// commands started from here until the ending hear the stop at once
		QXChildProcesses::HoldStop(signal);
		ArmTimer(kGraceMicroseconds);
		break;
	case GRACE:
	case STOPPED:
		sSignal = signal;
		sPhase = SECOND;
		QXChildProcesses::HoldStop(signal);
		KIVOLuaInterrupt::Interrupt();
		ArmTimer(kGraceMicroseconds);
		break;
	case ENDING:
	case TEARDOWN:
		if (sCountdown) break;
		sSignal = signal;
		sCountdown = 1;
		ArmTimer(kGraceMicroseconds + kBoundMicroseconds);
		break;
	default:
		break;
	}
}

// Phase changes from the loop's thread, with neither signal nor timer in between.
class HandledSignalsBlocked {
public:
	HandledSignalsBlocked() {
		sigset_t handled;
		sigemptyset(&handled);
		for (int signal : kHandledSignals) sigaddset(&handled, signal);
		pthread_sigmask(SIG_BLOCK, &handled, &mPrevious);
	}
	~HandledSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }
	HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
	HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

private:
	sigset_t mPrevious;
};

// os.exit: the run ends there, its ending's Lua part with it. The saves
// pending run now, while one that fails can still fail the run.
bool OnScriptExit() {
	KivoSignals::EndRun();
	KivoSignals::BeginTeardown();
	return KIVOMainThreadTaskSubscriber::FinishAtEnd() == 0;
}

} // namespace

void KivoSignals::Install(void (*lastTry)()) {
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	sLoopThread = pthread_self();
	sPhase = RUNNING;
	sSignal = 0;
	sCountdown = 0;
	sLastTry = lastTry;
	sGraceWaitsForLua = 0;
	// what the commands the run starts will find
	QXChildProcesses::RecordStartingSignals();
	struct sigaction action = {};
	action.sa_sigaction = OnSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART | SA_SIGINFO;
	// a closed terminal ends the run as SIGTERM does, unless the run was
	// started to outlive it (nohup): a SIGHUP ignored from the start stays so
	struct sigaction hangUp = {};
	const bool keepHangUp = sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
	for (int signal : kHandledSignals) {
		if (signal != SIGHUP || !keepHangUp) sigaction(signal, &action, nullptr);
	}
	KIVOLuaInterrupt::SetBeforeExit(&OnScriptExit);
}

bool KivoSignals::TakeQuitRequest() {
	if (sPhase == RUNNING || sPhase >= ENDING) return false;
	EndRun();
	return true;
}

void KivoSignals::EndRun() {
	const HandledSignalsBlocked blocked;
	if (sPhase >= ENDING) return;
	KIVOLuaInterrupt::Clear();
	// the ending's commands run, until a signal comes in it
	QXChildProcesses::HoldStop(0);
	SetAction(SIGPIPE, SIG_IGN);
	if (sPhase == LAST_TRY) {
		// two signals came: the bound runs on, and no later one stops Lua code
		sCountdown = 2;
	} else {
		ArmTimer(0);
		sCountdown = 0;
	}
	sPhase = ENDING;
}

void KivoSignals::BeginTeardown() {
	// what the end drops goes before anything waits for a worker
	KIVOTaskThread::DropCurrentAtEnd();
	FlushPrinted();
	const HandledSignalsBlocked blocked;
	sPhase = TEARDOWN;
	sLastTry = nullptr;
	KIVOLuaInterrupt::SetBeforeExit(nullptr);
	KIVOLuaInterrupt::Clear();
	KIVOLuaInterrupt::SetMainState(nullptr);
}
