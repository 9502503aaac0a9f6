#ifndef QX_HOST_COMMAND_H
#define QX_HOST_COMMAND_H

#include <spawn.h>
#include <sys/types.h>

// Commands run through /bin/sh for scripts (os.execute, io.popen), started
// as a shell starts its commands: every signal at its default but those
// ignored when this process started, which stay ignored (nohup's SIGHUP),
// and none blocked, whatever the process set for itself meanwhile (SIGPIPE
// ignored in its ending). They stay in the process's group, as the C
// library's system() and popen() leave them, so a signal to the whole job
// reaches them. A signal sent to the process alone reaches them as well
// (PassOn), with everything they started, as a terminal's Ctrl+C reaches a
// whole job.
class QXHostCommand {
public:
	// Records the dispositions the process started with: call before it
	// changes any. Done on first use otherwise.
	static void RecordStartingSignals();
	// What a program started with `attributes` (made by the caller) finds:
	// the dispositions above and no blocked signal. False when they could
	// not be set.
	static bool SetStartingSignals(posix_spawnattr_t& attributes);

	// Starts `/bin/sh -c command`; with `descriptor` >= 0 that descriptor
	// becomes its `target` (0 or 1). The command's id, or -1 (errno set).
	static pid_t Start(const char* command, int descriptor, int target);
	// Waits for a command Start gave: its wait status, or -1 (errno set).
	// `passedSigint` (may be null): whether a SIGINT was passed on to it.
	static int Wait(pid_t command, bool* passedSigint);
	// The C library's system(), with the commands' signals above: SIGQUIT
	// is ignored while it waits, and Waiting() says so, for a terminal's
	// SIGINT, which reached the command too.
	static int Run(const char* command, bool* passedSigint);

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
