#ifndef QX_HOST_COMMAND_H
#define QX_HOST_COMMAND_H

#include <spawn.h>
#include <sys/types.h>

// Commands run through /bin/sh for scripts (os.execute, io.popen), started
// as a shell starts its commands: every signal at its default but those
// ignored when this process started, which stay ignored (nohup's SIGHUP),
// and none blocked, whatever the process set for itself meanwhile (SIGPIPE
// ignored in its ending). A signal the process is sent reaches the commands
// it runs as well (PassOn), as a terminal's Ctrl+C reaches a whole job: a
// command that is the process's foreground job of a terminal shares its
// process group, as a shell's command does; any other runs in a group of
// its own, which the signal reaches whole (the shell and what it started).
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
	// waited for.
	static void PassOn(int signal);
	// Async-signal-safe: whether Run waits for a command.
	static bool Waiting();
};

#endif
