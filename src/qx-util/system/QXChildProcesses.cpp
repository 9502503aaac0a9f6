#include "qx-util/system/QXChildProcesses.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

// A child started and not waited for: its id (0 for a free entry, -1
// while one is being taken), whether it was left to run, and the signals
// passed on to it, as bits. Entries are made outside signal handlers, as
// children start, and are never freed, only taken again, so that a handler
// may walk the list at any time: there is no limit on the commands that
// hear the process's signals.
struct Tracked {
	std::atomic<pid_t> child {0};
	std::atomic<bool> leftToRun {false};
	std::atomic<unsigned long> passedOn {0};
	Tracked* next = nullptr;
};
const pid_t kTaking = -1;
std::atomic<Tracked*> sTracked {nullptr};
// a stop the process was asked for, which commands started later hear as they start
std::atomic<int> sHeldStop {0};
volatile sig_atomic_t sWaiting = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free
		&& std::atomic<unsigned long>::is_always_lock_free && std::atomic<Tracked*>::is_always_lock_free
		&& std::atomic<int>::is_always_lock_free,
	"read and written by signal handlers");

// How deep and how wide a command's descendants are followed when a signal
// is passed on: a tree deeper than this, or a process with more children
// than the buffer lists, has its rest left to the signals of their parents.
const int kDescendantDepth = 16;
const size_t kChildrenBytes = 512;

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

Tracked& Track(pid_t child, bool leftToRun) {
	Tracked* head = sTracked.load();
	Tracked* entry = head;
	for (; entry; entry = entry->next) {
		pid_t none = 0;
		if (entry->child.compare_exchange_strong(none, kTaking)) break;
	}
	if (!entry) {
		entry = new Tracked;
		entry->child.store(kTaking);
		do {
			entry->next = head;
		} while (!sTracked.compare_exchange_weak(head, entry));
	}
	// what it is, before a handler can find it
	entry->leftToRun.store(leftToRun);
	entry->child.store(child);
	return *entry;
}

// The signals passed on to the child, whose entry is freed.
unsigned long Untrack(pid_t child) {
	for (Tracked* entry = sTracked.load(); entry; entry = entry->next) {
		if (entry->child.load() == child) {
			entry->child.store(0);
			return entry->passedOn.exchange(0);
		}
	}
	return 0;
}

// Waits for the child to end (with `block` false, only looks whether it
// has): false while it runs; otherwise its wait status, -1 (errno set) when
// it was not this process's to wait for, and the signals passed on to it.
// It is waited for but not reaped first: its id cannot go to another
// process that a signal passed on meanwhile would reach.
bool Collect(pid_t child, bool block, int& status, unsigned long& passedOn) {
	siginfo_t info;
	info.si_pid = 0;
	const int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
	int looked;
	while ((looked = waitid(P_PID, static_cast<id_t>(child), &info, options)) != 0 && errno == EINTR) {
	}
	if (looked == 0 && info.si_pid == 0) return false;
	passedOn = Untrack(child);
	pid_t result;
	while ((result = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
	}
	if (result < 0) status = -1;
	return true;
}

// Collects the children left to run: those that ended, or with `block` all.
void CollectLeftToRun(bool block) {
	for (Tracked* entry = sTracked.load(); entry; entry = entry->next) {
		const pid_t child = entry->child.load();
		if (child <= 0 || !entry->leftToRun.load()) continue;
		int status = 0;
		unsigned long passedOn = 0;
		Collect(child, block, status, passedOn);
	}
}

// What a program started with `attributes` finds: the dispositions the
// process started with and no blocked signal. False when they could not be set.
bool SetStartingSignals(posix_spawnattr_t& attributes) {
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

// Async-signal-safe (no allocation, no stdio): a path to build in place.
class ProcPath {
public:
	ProcPath& Add(const char* text) {
		while (*text && mLength + 1 < sizeof(mPath)) mPath[mLength++] = *text++;
		mPath[mLength] = '\0';
		return *this;
	}
	ProcPath& Add(pid_t pid) {
		char digits[16];
		int count = 0;
		for (unsigned long value = static_cast<unsigned long>(pid); count == 0 || value > 0; value /= 10) {
			digits[count++] = static_cast<char>('0' + value % 10);
		}
		while (count > 0 && mLength + 1 < sizeof(mPath)) mPath[mLength++] = digits[--count];
		mPath[mLength] = '\0';
		return *this;
	}
	const char* Path() const { return mPath; }

private:
	char mPath[64] = "";
	size_t mLength = 0;
};

// Async-signal-safe: the file's first bytes, NUL-ended; false when it cannot be read.
bool ReadProcFile(const ProcPath& path, char* buffer, size_t size) {
	const int file = open(path.Path(), O_RDONLY | O_CLOEXEC);
	if (file < 0) return false;
	size_t length = 0;
	while (length + 1 < size) {
		const ssize_t count = read(file, buffer + length, size - 1 - length);
		if (count > 0) {
			length += static_cast<size_t>(count);
		} else if (count == 0 || errno != EINTR) {
			break;
		}
	}
	close(file);
	buffer[length] = '\0';
	return true;
}

// Async-signal-safe: the hexadecimal mask after `field` in a status file.
unsigned long long StatusMask(const char* status, const char* field) {
	for (const char* line = status; *line; ++line) {
		if (line != status && line[-1] != '\n') continue;
		const char* key = field;
		const char* at = line;
		while (*key && *at == *key) {
			++key;
			++at;
		}
		if (*key) continue;
		while (*at == ' ' || *at == '\t') ++at;
		unsigned long long mask = 0;
		for (;; ++at) {
			const char digit = *at;
			if (digit >= '0' && digit <= '9') mask = mask << 4 | static_cast<unsigned>(digit - '0');
			else if (digit >= 'a' && digit <= 'f') mask = mask << 4 | static_cast<unsigned>(digit - 'a' + 10);
			else break;
		}
		return mask;
	}
	return 0;
}

// Async-signal-safe: whether the command already has the signal, sent to
// the whole process group (a group kill, the kernel's SIGHUP to a
// terminal's foreground job): pending, or the command ended already.
bool AlreadyHas(pid_t command, int signal) {
	char status[2048];
	// without /proc the command hears it all the same
	if (!ReadProcFile(ProcPath().Add("/proc/").Add(command).Add("/status"), status, sizeof(status))) return false;
	const unsigned long long bit = 1ULL << (signal - 1);
	const char* state = strstr(status, "\nState:\t");
	if (state && (state[8] == 'Z' || state[8] == 'X')) return true;
	return ((StatusMask(status, "SigPnd:") | StatusMask(status, "ShdPnd:")) & bit) != 0;
}

// Async-signal-safe: the signal to the process and to everything it
// started. Its children are listed before it hears the signal, which may
// end it and leave them to another parent; each is then sent it the same way.
void SignalTree(pid_t process, int signal, int depth) {
	char children[kChildrenBytes];
	// a shell's children are its main thread's
	const bool listed = depth < kDescendantDepth
		&& ReadProcFile(ProcPath().Add("/proc/").Add(process).Add("/task/").Add(process).Add("/children"), children,
			sizeof(children));
	kill(process, signal);
	if (!listed) return;
	pid_t child = 0;
	for (const char* at = children;; ++at) {
		if (*at >= '0' && *at <= '9') {
			child = child * 10 + (*at - '0');
			continue;
		}
		if (child > 0) SignalTree(child, signal, depth + 1);
		child = 0;
		if (!*at) break;
	}
}

} // namespace

void QXChildProcesses::RecordStartingSignals() {
	IgnoredAtStart();
}

pid_t QXChildProcesses::Start(Kind kind, const char* file, const char* const argv[], int descriptor, int target) {
	posix_spawnattr_t attributes;
	posix_spawn_file_actions_t actions;
	if (posix_spawnattr_init(&attributes) != 0) return -1;
	if (posix_spawn_file_actions_init(&actions) != 0) {
		posix_spawnattr_destroy(&attributes);
		return -1;
	}
	// the child stays in the process's group, as system() and popen() leave
	// it: a signal to the whole job (a group kill, a terminal's Ctrl+C) reaches
	// it, and it may read the terminal whose foreground job the process is
	int error = SetStartingSignals(attributes) ? 0 : EINVAL;
	if (!error && descriptor >= 0) error = posix_spawn_file_actions_adddup2(&actions, descriptor, target);
	pid_t pid = -1;
	if (!error) {
		// no signal is passed on before the child is in the list
		sigset_t all;
		sigset_t previous;
		sigfillset(&all);
		pthread_sigmask(SIG_BLOCK, &all, &previous);
		// posix_spawn writes neither the arguments nor the strings
		error = posix_spawnp(&pid, file, &actions, &attributes, const_cast<char* const*>(argv), environ);
		if (!error) {
			Tracked& tracked = Track(pid, kind == Kind::LEFT_TO_RUN);
			// a stop asked before a command started ends it as one during it would
			const int held = sHeldStop;
			if (held && kind == Kind::COMMAND) {
				tracked.passedOn.fetch_or(1UL << held);
				kill(pid, held);
			}
		}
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

pid_t QXChildProcesses::StartCommand(const char* command, int descriptor, int target) {
	const char* const argv[] = {"sh", "-c", command, nullptr};
	return Start(Kind::COMMAND, "/bin/sh", argv, descriptor, target);
}

int QXChildProcesses::Wait(pid_t child, bool* passedSigint) {
	int status = -1;
	unsigned long passedOn = 0;
	Collect(child, true, status, passedOn);
	if (passedSigint) *passedSigint = (passedOn & (1UL << SIGINT)) != 0;
	return status;
}

int QXChildProcesses::Run(const char* command, bool* passedSigint) {
	if (passedSigint) *passedSigint = false;
	struct sigaction ignore = {};
	struct sigaction quit;
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	sigaction(SIGQUIT, &ignore, &quit);
	sWaiting = 1;
	const pid_t pid = StartCommand(command, -1, 0);
	// as the C library has it: a shell that could not be started is one that exited 127
	const int status = pid < 0 ? W_EXITCODE(127, 0) : Wait(pid, passedSigint);
	sWaiting = 0;
	sigaction(SIGQUIT, &quit, nullptr);
	return status;
}

void QXChildProcesses::ReapEnded() {
	CollectLeftToRun(false);
}

void QXChildProcesses::WaitForLeftToRun() {
	CollectLeftToRun(true);
}

void QXChildProcesses::PassOn(int signal) {
	// what the interrupted code was about to read
	const int error = errno;
	for (Tracked* entry = sTracked.load(); entry; entry = entry->next) {
		const pid_t command = entry->child.load();
		if (command <= 0 || entry->leftToRun.load()) continue;
		// the process heard it too: the command's end by it is no news
		entry->passedOn.fetch_or(1UL << signal);
		if (!AlreadyHas(command, signal)) SignalTree(command, signal, 0);
	}
	errno = error;
}

void QXChildProcesses::HoldStop(int signal) {
	sHeldStop = signal;
}

bool QXChildProcesses::StopHeld() {
	return sHeldStop != 0;
}

bool QXChildProcesses::Waiting() {
	return sWaiting != 0;
}
