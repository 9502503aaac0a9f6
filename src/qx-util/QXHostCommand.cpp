#include "qx-util/QXHostCommand.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace {

// The commands running: where a signal for each goes (its id, or its
// process group's as a negative number; 0 for a free slot), and the
// signals passed on to it, as bits. Commands past the slots run all the
// same, without hearing the process's signals.
const int kSlots = 64;
std::atomic<pid_t> sTargets[kSlots];
std::atomic<unsigned long> sPassedOn[kSlots];
volatile sig_atomic_t sWaiting = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<unsigned long>::is_always_lock_free,
	"read and written by signal handlers");

const sigset_t& IgnoredAtStart() {
	static const sigset_t ignored = [] {
		sigset_t set;
		sigemptyset(&set);
		for (int signal = 1; signal < NSIG; ++signal) {
			struct sigaction action;
			if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) sigaddset(&set, signal);
		}
		return set;
	}();
	return ignored;
}

// The foreground job of its terminal shares its process group with its
// commands, so that they may read the terminal and a Ctrl+C reaches them
// as it reaches the process.
bool ForegroundOfATerminal() {
	const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
	if (terminal < 0) return false;
	const bool foreground = tcgetpgrp(terminal) == getpgrp();
	close(terminal);
	return foreground;
}

void Track(pid_t target) {
	for (int slot = 0; slot < kSlots; ++slot) {
		pid_t none = 0;
		if (sTargets[slot].compare_exchange_strong(none, target)) return;
	}
}

// The signals passed on to the command, whose slot is freed.
unsigned long Untrack(pid_t command) {
	for (int slot = 0; slot < kSlots; ++slot) {
		const pid_t target = sTargets[slot].load();
		if (target == command || target == -command) {
			sTargets[slot].store(0);
			return sPassedOn[slot].exchange(0);
		}
	}
	return 0;
}

} // namespace

void QXHostCommand::RecordStartingSignals() {
	IgnoredAtStart();
}

bool QXHostCommand::SetStartingSignals(posix_spawnattr_t& attributes) {
	const sigset_t& ignored = IgnoredAtStart();
	sigset_t defaults;
	sigfillset(&defaults);
	for (int signal = 1; signal < NSIG; ++signal) {
		if (sigismember(&ignored, signal) == 1) sigdelset(&defaults, signal);
	}
	sigset_t none;
	sigemptyset(&none);
	short flags = 0;
	return posix_spawnattr_getflags(&attributes, &flags) == 0 && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
		&& posix_spawnattr_setsigmask(&attributes, &none) == 0
		&& posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) == 0;
}

pid_t QXHostCommand::Start(const char* command, int descriptor, int target) {
	posix_spawnattr_t attributes;
	posix_spawn_file_actions_t actions;
	if (posix_spawnattr_init(&attributes) != 0) return -1;
	if (posix_spawn_file_actions_init(&actions) != 0) {
		posix_spawnattr_destroy(&attributes);
		return -1;
	}
	const bool ownGroup = !ForegroundOfATerminal();
	int error = SetStartingSignals(attributes) ? 0 : EINVAL;
	if (!error && ownGroup) error = posix_spawnattr_setpgroup(&attributes, 0);
	if (!error && ownGroup) {
		short flags = 0;
		error = posix_spawnattr_getflags(&attributes, &flags);
		if (!error) error = posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
	}
	if (!error && descriptor >= 0) error = posix_spawn_file_actions_adddup2(&actions, descriptor, target);
	pid_t pid = -1;
	if (!error) {
		char shell[] = "sh";
		char option[] = "-c";
		char* argv[] = {shell, option, const_cast<char*>(command), nullptr};
		// no signal is passed on before the command is in the table
		sigset_t all;
		sigset_t previous;
		sigfillset(&all);
		pthread_sigmask(SIG_BLOCK, &all, &previous);
		error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
		if (!error) Track(ownGroup ? -pid : pid);
		pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	}
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	if (error) {
		errno = error;
		return -1;
	}
	return pid;
}

int QXHostCommand::Wait(pid_t command, bool* passedSigint) {
	// waited for but not reaped first: its id cannot go to another process
	// that a signal passed on meanwhile would reach
	siginfo_t info;
	while (waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
	}
	const unsigned long passedOn = Untrack(command);
	if (passedSigint) *passedSigint = (passedOn & (1UL << SIGINT)) != 0;
	int status = 0;
	pid_t result;
	while ((result = waitpid(command, &status, 0)) < 0 && errno == EINTR) {
	}
	return result < 0 ? -1 : status;
}

int QXHostCommand::Run(const char* command, bool* passedSigint) {
	if (passedSigint) *passedSigint = false;
	struct sigaction ignore = {};
	struct sigaction quit;
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	sigaction(SIGQUIT, &ignore, &quit);
	sWaiting = 1;
	const pid_t pid = Start(command, -1, 0);
	// as the C library has it: a shell that could not be started is one that exited 127
	const int status = pid < 0 ? W_EXITCODE(127, 0) : Wait(pid, passedSigint);
	sWaiting = 0;
	sigaction(SIGQUIT, &quit, nullptr);
	return status;
}

void QXHostCommand::PassOn(int signal) {
	for (int slot = 0; slot < kSlots; ++slot) {
		const pid_t target = sTargets[slot].load();
		if (!target) continue;
		sPassedOn[slot].fetch_or(1UL << signal);
		kill(target, signal);
	}
}

bool QXHostCommand::Waiting() {
	return sWaiting != 0;
}
