/*
 * Starts the Python server as a child process and learns its port from the first line it prints.
 * The pipe carrying that line also ties the lifetimes together, so its read end stays open until
 * the destructor. If any step of the start fails, mPort stays 0 and IsRunning reports false.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The first line the server prints, or "" when none came in time.
std::string ReadFirstLine(int fd) {
	std::string line;
	char c = 0;
	pollfd waiting = {fd, POLLIN, 0};
	// The 30 seconds apply to each byte, not to the whole line. End of file before a newline gives
	// "", even if part of a line was read.
	while (poll(&waiting, 1, 30000) > 0 && read(fd, &c, 1) == 1) {
		if (c == '\n') return line;
		line += c;
	}
	return "";
}

} // namespace

HttpTestServer::HttpTestServer(const std::string& tlsSubjectAltName) : mTls(!tlsSubjectAltName.empty()) {
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0) return;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
	std::string script = KIVO_HTTP_TEST_SERVER;
	std::string python = KIVO_TEST_PYTHON;
	std::string tlsOption = "--tls";
	std::string san = tlsSubjectAltName;
	// Without TLS the third entry is null and ends the argument list there.
	char* args[] = {&python[0], &script[0], mTls ? &tlsOption[0] : nullptr, mTls ? &san[0] : nullptr, nullptr};
	const int spawned = posix_spawn(&mPid, python.c_str(), &actions, nullptr, args, environ);
	posix_spawn_file_actions_destroy(&actions);
	// The parent must give up its write end, or a server that died early would never show as end
	// of file.
	close(pipeEnds[1]);
	if (spawned != 0) {
		mPid = -1;
		close(pipeEnds[0]);
		return;
	}
	// kept open: the server ends when its output has no reader
	mOutput = pipeEnds[0];
	const std::string line = ReadFirstLine(mOutput);
	char ca[4096] = {};
	// "PORT 8080" alone is enough and leaves the certificate path empty. The width 4095 keeps one
	// byte of the buffer for the terminator.
	if (sscanf(line.c_str(), "PORT %d CA %4095s", &mPort, ca) >= 1) mCaFile = ca;
}

HttpTestServer::~HttpTestServer() {
	if (mOutput >= 0) close(mOutput);
	// kill with -1 would signal every process the user may signal, so a failed start must stop
	// here.
	if (mPid <= 0) return;
	kill(mPid, SIGTERM);
	int status = 0;
	// Reaps the child, which would otherwise remain as a zombie.
	waitpid(mPid, &status, 0);
}

std::string HttpTestServer::Url(const std::string& path) const {
	return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

int HttpTestServer::ClosedPort() {
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof(address);
	int port = 0;
	// The port in address is still 0, so bind lets the system choose a free one and getsockname
	// reads it back. On failure the result is 0.
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
		getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
		port = ntohs(address.sin_port);
	}
	close(fd);
	return port;
}
