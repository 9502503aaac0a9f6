#include "platform/url/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// Debian's interpreter starts fastest; any python3 on the path serves
const char* Python() {
	return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

} // namespace

HttpTestServer::HttpTestServer(bool tls) : mTls(tls) {
	setenv("NO_PROXY", "*", 1);
	setenv("no_proxy", "*", 1);

	if (tls) {
		char folder[] = "/tmp/kivo-tls-XXXXXX";
		if (!mkdtemp(folder)) return;
		mCertFolder = folder;
	}
	int pipeFds[2];
	if (pipe(pipeFds) != 0) return;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
	posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
	const std::string script = KIVO_HTTP_TEST_SERVER;
	std::string python = Python();
	std::string tlsFlag = "--tls";
	char* argv[] = {&python[0], const_cast<char*>(script.c_str()), tls ? &tlsFlag[0] : nullptr,
		tls ? &mCertFolder[0] : nullptr, nullptr};
	pid_t pid = -1;
	const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(pipeFds[1]);
	if (spawned != 0) {
		close(pipeFds[0]);
		return;
	}
	mPid = pid;

	// the first line is the port; a server that has not said it in 20 s
	// will not
	std::string line;
	pollfd waitFor{pipeFds[0], POLLIN, 0};
	while (line.find('\n') == std::string::npos && poll(&waitFor, 1, 20000) > 0) {
		char buffer[64];
		const ssize_t count = read(pipeFds[0], buffer, sizeof(buffer));
		if (count <= 0) break;
		line.append(buffer, static_cast<size_t>(count));
	}
	close(pipeFds[0]);
	const long port = strtol(line.c_str(), nullptr, 10);
	if (port > 0 && port < 65536) mPort = static_cast<uint16_t>(port);
}

HttpTestServer::~HttpTestServer() {
	if (mPid > 0) {
		kill(mPid, SIGKILL);
		waitpid(mPid, nullptr, 0);
	}
	if (!mCertFolder.empty()) {
		unlink((mCertFolder + "/cert.pem").c_str());
		unlink((mCertFolder + "/key.pem").c_str());
		rmdir(mCertFolder.c_str());
	}
}

std::string HttpTestServer::URL(const std::string& path) const {
	return std::string(mTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

RefusingPort::RefusingPort() {
	mSocket = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (mSocket >= 0 && bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
		getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
		mPort = ntohs(address.sin_port);
	}
}

RefusingPort::~RefusingPort() {
	if (mSocket >= 0) close(mSocket);
}

std::string RefusingPort::URL(const std::string& path) const {
	return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::string PatternBytes(size_t count) {
	std::string bytes(count, '\0');
	for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
	return bytes;
}
