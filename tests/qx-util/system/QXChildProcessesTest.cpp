#include "qx-util/system/QXChildProcesses.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
		mPid = QXChildProcesses::StartCommand(command, ends[1], STDOUT_FILENO);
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
TEST(QXChildProcesses, CommandsStayInTheProcessGroup) {
	const pid_t command = QXChildProcesses::StartCommand("exec sleep 60", -1, 0);
	ASSERT_GT(command, 0);
	EXPECT_EQ(getpgid(command), getpgrp());
	QXChildProcesses::PassOn(SIGTERM);
	EXPECT_TRUE(DiedOf(QXChildProcesses::Wait(command, nullptr), SIGTERM));
}

// The shell, the shell it started and that one's sleep all hear it, the
// outer shell before it could go on: nothing outlives the command.
TEST(QXChildProcesses, ASignalPassedOnReachesWhatTheCommandStarted) {
	PipedCommand command("echo begun; sh -c 'echo inner; exec sleep 60'; echo outlived");
	ASSERT_GT(command.Pid(), 0);
	ASSERT_EQ(command.Read(2), "begun\ninner\n");
	QXChildProcesses::PassOn(SIGTERM);
	EXPECT_TRUE(DiedOf(QXChildProcesses::Wait(command.Pid(), nullptr), SIGTERM));
	EXPECT_EQ(command.Read(), "begun\ninner\n");
}

// no fixed number of commands hears the process's signals
TEST(QXChildProcesses, EveryCommandOpenHearsIt) {
	std::vector<pid_t> commands;
	for (int index = 0; index < 100; ++index) commands.push_back(QXChildProcesses::StartCommand("exec sleep 60", -1, 0));
	QXChildProcesses::PassOn(SIGTERM);
	int ended = 0;
	for (pid_t command : commands) ended += DiedOf(QXChildProcesses::Wait(command, nullptr), SIGTERM);
	EXPECT_EQ(ended, 100);
}

// a stop held before the command starts reaches it as it starts, and counts as passed on
TEST(QXChildProcesses, AHeldStopReachesACommandAsItStarts) {
	QXChildProcesses::HoldStop(SIGINT);
	EXPECT_TRUE(QXChildProcesses::StopHeld());
	const pid_t command = QXChildProcesses::StartCommand("exec sleep 60", -1, 0);
	QXChildProcesses::HoldStop(0);
	EXPECT_FALSE(QXChildProcesses::StopHeld());
	bool passedSigint = false;
	EXPECT_TRUE(DiedOf(QXChildProcesses::Wait(command, &passedSigint), SIGINT));
	EXPECT_TRUE(passedSigint);
	// once let go, commands run
	PipedCommand later("echo ran");
	EXPECT_EQ(later.Read(), "ran\n");
	EXPECT_EQ(QXChildProcesses::Wait(later.Pid(), nullptr), 0);
}

// The desktop's opener is handed a URL and left to run: no stop of the
// process, held or passed on, reaches it, and it is collected once it has
// ended, by a look that does not wait or by a wait for all.
TEST(QXChildProcesses, AProgramLeftToRunHearsNoStopAndIsCollectedOnceEnded) {
	const char* const cat[] = {"cat", nullptr};
	int input[2];
	ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
	QXChildProcesses::HoldStop(SIGTERM);
	const pid_t running = QXChildProcesses::Start(QXChildProcesses::Kind::LEFT_TO_RUN, "cat", cat, input[0], STDIN_FILENO);
	QXChildProcesses::HoldStop(0);
	close(input[0]);
	ASSERT_GT(running, 0);
	QXChildProcesses::PassOn(SIGTERM);
	const char* const done[] = {"true", nullptr};
	const pid_t ended = QXChildProcesses::Start(QXChildProcesses::Kind::LEFT_TO_RUN, "true", done, -1, 0);
	ASSERT_GT(ended, 0);
	siginfo_t info;
	ASSERT_EQ(waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
	QXChildProcesses::ReapEnded();
	EXPECT_EQ(waitpid(ended, nullptr, WNOHANG), -1);
	EXPECT_EQ(errno, ECHILD);
	// the other runs on until its input ends
	info.si_pid = 0;
	ASSERT_EQ(waitid(P_PID, static_cast<id_t>(running), &info, WEXITED | WNOHANG | WNOWAIT), 0);
	EXPECT_EQ(info.si_pid, 0);
	close(input[1]);
	ASSERT_EQ(waitid(P_PID, static_cast<id_t>(running), &info, WEXITED | WNOWAIT), 0);
	EXPECT_EQ(info.si_code, CLD_EXITED);
	QXChildProcesses::WaitForLeftToRun();
	EXPECT_EQ(waitpid(running, nullptr, WNOHANG), -1);
}

} // namespace
