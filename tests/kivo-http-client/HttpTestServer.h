#ifndef HTTP_TEST_SERVER_H
#define HTTP_TEST_SERVER_H

#include <string>
#include <sys/types.h>

// The tests' HTTP server (HttpTestServer.py) in a process of its own, on
// 127.0.0.1 with a port the system picked; stopped when this goes. With a
// subject alternative name it serves HTTPS with a certificate openssl made
// for that name just now.
class HttpTestServer {
public:
	explicit HttpTestServer(const std::string& tlsSubjectAltName = "");
	~HttpTestServer();
	HttpTestServer(const HttpTestServer&) = delete;
	HttpTestServer& operator=(const HttpTestServer&) = delete;

	bool IsRunning() const { return mPort != 0; }
	int Port() const { return mPort; }
	// "http://127.0.0.1:<port><path>" (https with TLS)
	std::string Url(const std::string& path) const;
	// the certificate to trust, with TLS
	const std::string& CaFile() const { return mCaFile; }

	// A port on 127.0.0.1 that nothing listens on (just closed).
	static int ClosedPort();

private:
	pid_t mPid = -1;
	int mOutput = -1;
	int mPort = 0;
	bool mTls = false;
	std::string mCaFile;
};

#endif
