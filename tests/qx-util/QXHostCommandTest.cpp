#include "qx-util/QXHostCommand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// A command whose standard output is a pipe the test reads: the pipe ends
// only when every process holding it (the command and all it started) has.
class PipedCommand {
public:
	explicit PipedCommand(const char* command) {
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0) return;
		mPid = QXHostCommand::Start(command, ends[1], STDOUT_FILENO);
		close(ends[1]);
		mOutput = ends[0];
	}
	~PipedCommand() {
		if (mOutput >= 0) close(mOutput);
	}
	PipedCommand(const PipedCommand&) = delete;
	PipedCommand& operator=(const PipedCommand&) = delete;

	pid_t Pid() const { return mPid; }

	// What it wrote until `lines` lines, or until the pipe ends (a bound
	// against a test that would otherwise hang).
	std::string Read(int lines = -1) {
		while (lines < 0 || Count('\n') < lines) {
			pollfd ready = {mOutput, POLLIN, 0};
			if (poll(&ready, 1, 30000) <= 0) break;
			char block[256];
			const ssize_t count = read(mOutput, block, sizeof(block));
			if (count <= 0) break;
			mText.append(block, static_cast<size_t>(count));
		}
		return mText;
	}

private:
	int Count(char letter) const {
		int count = 0;
		for (char each : mText) count += each == letter;
		return count;
	}

	pid_t mPid = -1;
	int mOutput = -1;
	std::string mText;
};

bool DiedOf(int status, int signal) {
	return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// as the C library's system() and popen() leave it: a group kill of the
// process reaches the command
TEST(QXHostCommand, CommandsStayInTheProcessGroup) {
	const pid_t command = QXHostCommand::Start("exec sleep 60", -1, 0);
	ASSERT_GT(command, 0);
	EXPECT_EQ(getpgid(command), getpgrp());
	QXHostCommand::PassOn(SIGTERM);
	EXPECT_TRUE(DiedOf(QXHostCommand::Wait(command, nullptr), SIGTERM));
}

// The shell, the shell it started and that one's sleep all hear it, the
// outer shell before it could go on: nothing outlives the command.
TEST(QXHostCommand, ASignalPassedOnReachesWhatTheCommandStarted) {
	PipedCommand command("echo begun; sh -c 'echo inner; exec sleep 60'; echo outlived");
	ASSERT_GT(command.Pid(), 0);
	ASSERT_EQ(command.Read(2), "begun\ninner\n");
	QXHostCommand::PassOn(SIGTERM);
	EXPECT_TRUE(DiedOf(QXHostCommand::Wait(command.Pid(), nullptr), SIGTERM));
	EXPECT_EQ(command.Read(), "begun\ninner\n");
}

// no fixed number of commands hears the process's signals
TEST(QXHostCommand, EveryCommandOpenHearsIt) {
	std::vector<pid_t> commands;
	for (int index = 0; index < 100; ++index) commands.push_back(QXHostCommand::Start("exec sleep 60", -1, 0));
	QXHostCommand::PassOn(SIGTERM);
	int ended = 0;
	for (pid_t command : commands) ended += DiedOf(QXHostCommand::Wait(command, nullptr), SIGTERM);
	EXPECT_EQ(ended, 100);
}

// a stop held before the command starts reaches it as it starts, and counts as passed on
TEST(QXHostCommand, AHeldStopReachesACommandAsItStarts) {
	QXHostCommand::HoldStop(SIGINT);
	EXPECT_TRUE(QXHostCommand::StopHeld());
	const pid_t command = QXHostCommand::Start("exec sleep 60", -1, 0);
	QXHostCommand::HoldStop(0);
	EXPECT_FALSE(QXHostCommand::StopHeld());
	bool passedSigint = false;
	EXPECT_TRUE(DiedOf(QXHostCommand::Wait(command, &passedSigint), SIGINT));
	EXPECT_TRUE(passedSigint);
	// once let go, commands run
	PipedCommand later("echo ran");
	EXPECT_EQ(later.Read(), "ran\n");
	EXPECT_EQ(QXHostCommand::Wait(later.Pid(), nullptr), 0);
}

} // namespace
