#ifndef HTTP_TEST_SERVER_H
#define HTTP_TEST_SERVER_H

#include <cstdint>
#include <string>

// The routes of http_test_server.py, served on 127.0.0.1 at a port the
// system picks, for as long as the object lives. With tls the server speaks
// HTTPS with a self-signed certificate, which a verifying client refuses.
// Also keeps any proxy of the environment out of the tests' way.
class HttpTestServer {
public:
	explicit HttpTestServer(bool tls = false);
	~HttpTestServer();
	HttpTestServer(const HttpTestServer&) = delete;
	HttpTestServer& operator=(const HttpTestServer&) = delete;

	bool IsRunning() const { return mPort != 0; }
	uint16_t Port() const { return mPort; }
	// "http://127.0.0.1:PORT" + path (https with tls)
	std::string URL(const std::string& path) const;

private:
	int mPid = -1;
	uint16_t mPort = 0;
	bool mTls = false;
	std::string mCertFolder;
};

// A port on 127.0.0.1 that is held bound but never listens, so connecting
// to it is refused for as long as the object lives.
class RefusingPort {
public:
	RefusingPort();
	~RefusingPort();
	RefusingPort(const RefusingPort&) = delete;
	RefusingPort& operator=(const RefusingPort&) = delete;

	uint16_t Port() const { return mPort; }
	std::string URL(const std::string& path) const;

private:
	int mSocket = -1;
	uint16_t mPort = 0;
};

// The bytes /bytes/N and /chunked/N send.
std::string PatternBytes(size_t count);

#endif
