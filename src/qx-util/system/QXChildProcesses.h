#ifndef QX_CHILD_PROCESSES_H
#define QX_CHILD_PROCESSES_H

#include <sys/types.h>

// The one place that starts, tracks, signals and waits for this process's
// children: the commands scripts run through /bin/sh (os.execute, io.popen)
// and the programs it hands something to and leaves to run (the desktop's
// URL opener, started with its own arguments and no shell).
//
// Every child starts as a shell starts its commands: every signal at its
// default but those ignored when this process started, which stay ignored
// (nohup's SIGHUP), and none blocked, whatever the process set for itself
// meanwhile (SIGPIPE ignored in its ending). Children stay in the process's
// group, as the C library's system() and popen() leave them, so a signal to
// the whole job reaches them. A signal sent to the process alone reaches its
// commands as well (PassOn), with everything they started, as a terminal's
// Ctrl+C reaches a whole job; a program left to run is not the job's and
// hears none.
class QXChildProcesses {
public:
	enum class Kind {
		// waited for by whoever started it; it hears the process's signals
		COMMAND,
		// left to run: collected by ReapEnded, and no signal is passed on to it
		LEFT_TO_RUN,
	};

	// Records the dispositions the process started with: call before it
	// changes any. Done on first use otherwise.
	static void RecordStartingSignals();

	// Starts `file` (looked up on PATH when it holds no slash) with `argv`
	// (null-ended; argv[0] is the name it runs under); with `descriptor` >= 0
	// that descriptor becomes its `target` (0 or 1). The child's id, or -1
	// (errno set).
	static pid_t Start(Kind kind, const char* file, const char* const argv[], int descriptor, int target);
	// Starts the command `/bin/sh -c command`, as Start does.
	static pid_t StartCommand(const char* command, int descriptor, int target);
	// Waits for a child Start gave: its wait status, or -1 (errno set).
	// `passedSigint` (may be null): whether a SIGINT was passed on to it.
	static int Wait(pid_t child, bool* passedSigint);
	// The C library's system(), with the commands' signals above: SIGQUIT
	// is ignored while it waits, and Waiting() says so, for a terminal's
	// SIGINT, which reached the command too.
	static int Run(const char* command, bool* passedSigint);

	// Collects the children left to run that have ended, without waiting.
	// One thread at a time, as WaitForLeftToRun.
	static void ReapEnded();
	// Waits for every child left to run so far (tests and shutdown).
	static void WaitForLeftToRun();

	// Async-signal-safe: sends `signal` to every command started and not
	// waited for, and to the processes each started (found under /proc,
	// each listed before its parent hears it), but not again to a command
	// that has it already (pending, or ended: it was sent to the whole group).
	static void PassOn(int signal);
	// Async-signal-safe: from now on commands hear `signal` as they start (0:
	// none), a stop the process was asked for that they would otherwise miss;
	// StopHeld says whether one is held, for reads that would wait.
	static void HoldStop(int signal);
	static bool StopHeld();
	// Async-signal-safe: whether Run waits for a command.
	static bool Waiting();
};

#endif
