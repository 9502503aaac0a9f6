#include "kivo-http-client/HttpTestServer.h"
#include "platform/url/MainQueueTurns.h"
#include "platform/url/PlatformMainQueue.h"
#include "platform/url/PlatformURLConnection.h"
#include "platform/url/PlatformURLRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// every request goes to the local server, never through a proxy of the
// environment: set before any test runs
const bool kNoProxy = setenv("NO_PROXY", "*", 1) == 0 && setenv("no_proxy", "*", 1) == 0;

// Keeps what a connection reports; runs of body blocks show as one "data".
struct Recorder : PlatformURLConnectionDelegate {
	std::vector<std::string> events;
	PlatformURLResponse response;
	std::string body;
	PlatformURLError error;
	bool ended = false;
	std::function<void(PlatformURLConnection&)> afterData;

	void DidReceiveResponse(PlatformURLConnection&, const PlatformURLResponse& received) override {
		events.push_back("response " + std::to_string(received.statusCode));
		response = received;
	}
	void DidReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length) override {
		if (events.empty() || events.back() != "data") events.push_back("data");
		body.append(reinterpret_cast<const char*>(bytes), length);
		if (afterData) afterData(connection);
	}
	void DidFailWithError(PlatformURLConnection&, const PlatformURLError& failure) override {
		events.push_back("failure");
		error = failure;
		ended = true;
	}
	void DidFinishLoading(PlatformURLConnection&) override {
		events.push_back("finish");
		ended = true;
	}
};

using Events = std::vector<std::string>;

// what the server sends for /bytes/N and /chunked/N
std::string Pattern(size_t count) {
	std::string bytes(count, '\0');
	for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
	return bytes;
}

std::string RefusedURL(const std::string& path) {
	return "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + path;
}

std::shared_ptr<Recorder> Start(const PlatformURLRequest& request, std::shared_ptr<PlatformURLConnection>* kept = nullptr) {
	auto recorder = std::make_shared<Recorder>();
	std::shared_ptr<PlatformURLConnection> connection = PlatformURLConnection::Create();
	EXPECT_TRUE(connection);
	if (!connection) return recorder;
	connection->Start(request, recorder);
	if (kept) *kept = connection;
	return recorder;
}

std::shared_ptr<Recorder> Load(const PlatformURLRequest& request) {
	std::shared_ptr<Recorder> recorder = Start(request);
	EXPECT_TRUE(recorder->events.empty()) << "reported inside Start";
	EXPECT_TRUE(RunMainQueueUntil([&] { return recorder->ended; }));
	return recorder;
}

std::shared_ptr<Recorder> Load(const std::string& url, double timeout = 10.0) {
	return Load(PlatformURLRequest(url.c_str(), PlatformURLRequest::RELOAD_IGNORING_LOCAL_CACHE_DATA, timeout));
}

const std::string* FieldOf(const PlatformURLResponse& response, const char* name) {
	for (const PlatformURLResponse::HeaderField& field : response.headerFields) {
		if (field.name == name) return &field.value;
	}
	return nullptr;
}

} // namespace

TEST(PlatformURLConnection, ReportsResponseThenBodyThenOneEndOnlyWhenTheMainQueueRuns) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	const struct {
		const char* path;
		uint32_t status;
		int64_t expectedLength;
		std::string body;
	} cases[] = {
		{"/bytes/3000", 200, 3000, Pattern(3000)},
		{"/chunked/250", 200, -1, Pattern(250)},
		// an HTTP error status is a response like any other, not a failure
		{"/status/404", 404, 10, "status 404"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		std::shared_ptr<Recorder> loaded = Load(server.Url(c.path));
		EXPECT_EQ(loaded->events, (Events{"response " + std::to_string(c.status), "data", "finish"}));
		EXPECT_EQ(loaded->response.expectedContentLength, c.expectedLength);
		EXPECT_EQ(loaded->body, c.body);
	}
}

TEST(PlatformURLConnection, SeveralLoadsRunSideBySideEachToItsOwnDelegate) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	std::vector<std::shared_ptr<Recorder>> recorders;
	for (int size : {70000, 5, 1000}) recorders.push_back(Start(PlatformURLRequest(server.Url("/bytes/" + std::to_string(size)).c_str(), 1, 10.0)));
	ASSERT_TRUE(RunMainQueueUntil([&] { return recorders[0]->ended && recorders[1]->ended && recorders[2]->ended; }));
	EXPECT_EQ(recorders[0]->body, Pattern(70000));
	EXPECT_EQ(recorders[1]->body, Pattern(5));
	EXPECT_EQ(recorders[2]->body, Pattern(1000));
}

TEST(PlatformURLRequest, GoesOutWithItsMethodFieldsAndBody) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	const std::string withZero("a\0b", 3);
	const struct {
		const char* method;
		std::string body;
		const char* requestLine;
		std::string sentBody;
		const char* lengthLine;
	} cases[] = {
		{"GET", "ignored", "METHOD GET\n", "", nullptr},
		{"POST", withZero, "METHOD POST\n", withZero, "Content-Length: 3\n"},
		{"POST", "", "METHOD POST\n", "", "Content-Length: 0\n"},
		{"PUT", "put", "METHOD PUT\n", "put", "Content-Length: 3\n"},
		{"DELETE", "", "METHOD DELETE\n", "", nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.method);
		PlatformURLRequest request(server.Url("/echo").c_str(), 1, 10.0);
		request.SetMethod(c.method);
		request.SetBody(c.body.data(), c.body.size());
		std::vector<uint8_t> data;
		PlatformURLResponse response;
		PlatformURLError error;
		ASSERT_TRUE(PlatformURLConnection::SendSynchronousRequest(request, data, response, error)) << error.userInfo;
		const std::string echo(data.begin(), data.end());
		EXPECT_EQ(echo.rfind(c.requestLine, 0), 0u) << echo;
		const std::string bodyLine = "BODY " + std::to_string(c.sentBody.size()) + "\n";
		const size_t bodyStart = echo.find(bodyLine);
		ASSERT_NE(bodyStart, std::string::npos) << echo;
		EXPECT_EQ(echo.substr(bodyStart + bodyLine.size()), c.sentBody);
		if (c.lengthLine) {
			EXPECT_NE(echo.find(c.lengthLine), std::string::npos) << echo;
		} else {
			EXPECT_EQ(echo.find("Content-Length"), std::string::npos) << echo;
		}
		EXPECT_EQ(echo.find("Expect"), std::string::npos) << echo;
	}

	PlatformURLRequest head(server.Url("/bytes/40").c_str(), 1, 10.0);
	head.SetMethod("HEAD");
	std::shared_ptr<Recorder> loaded = Load(head);
	EXPECT_EQ(loaded->events, (Events{"response 200", "finish"}));
	EXPECT_EQ(loaded->response.expectedContentLength, 40);
}

TEST(PlatformURLRequest, JoinsFieldsWithoutRegardToCaseAndRefusesLineBreaks) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	PlatformURLRequest request(server.Url("/echo").c_str(), 1, 10.0);
	request.AddValue("1", "X-Twice");
	request.AddValue("2", "x-twice");
	request.AddValue("", "X-Empty");
	request.AddValue("evil\r\nInjected: yes", "X-Bad");
	request.AddValue("v", "Bad Name");
	request.AddValue("v", "Bad:Name");
	ASSERT_NE(request.ValueForField("X-TWICE"), nullptr);
	EXPECT_EQ(*request.ValueForField("X-TWICE"), "1,2");

	std::vector<uint8_t> data;
	PlatformURLResponse response;
	PlatformURLError error;
	ASSERT_TRUE(PlatformURLConnection::SendSynchronousRequest(request, data, response, error));
	const std::string echo(data.begin(), data.end());
	EXPECT_NE(echo.find("\nX-Twice: 1,2\n"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("x-twice"), std::string::npos) << echo;
	EXPECT_NE(echo.find("\nX-Empty: \n"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("Injected"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("Bad"), std::string::npos) << echo;
}

TEST(PlatformURLResponse, JoinsRepeatedFields) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	std::shared_ptr<Recorder> loaded = Load(server.Url("/twice"));
	ASSERT_NE(FieldOf(loaded->response, "X-Twice"), nullptr);
	EXPECT_EQ(*FieldOf(loaded->response, "X-Twice"), "a, b");
}

TEST(PlatformURLRequest, TextThatIsNoURLGivesARequestWithoutURL) {
	const struct {
		const char* text;
		bool isURL;
	} cases[] = {
		{nullptr, false},
		{"", false},
		{"not a url", false},
		{"/just/a/path", false},
		{"http://exa mple.com/", false},
		{"http://caf\xc3\xa9.example/", true},
		{"http://\xff\xfe.example/", false},
		{"http://\xc0\xaf.example/", false},
		// a URL all the same: the loader is what refuses other schemes
		{"ftp://127.0.0.1/file", true},
		{"file:///etc/hostname", true},
		{"https://127.0.0.1:1/x?y=1", true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text ? c.text : "(null)");
		PlatformURLRequest request(c.text, 1, 1.0);
		EXPECT_EQ(request.HasURL(), c.isURL);
		EXPECT_EQ(PlatformURLRequest::IsURL(c.text), c.isURL);
	}
}

TEST(PlatformURLConnection, LoadsOnlyHttpAndHttps) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	const struct {
		std::string url;
		PlatformURLError::Code code;
	} cases[] = {
		{"not a url", PlatformURLError::BAD_URL},
		{"file:///etc/hostname", PlatformURLError::UNSUPPORTED_URL},
		{"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/", PlatformURLError::UNSUPPORTED_URL},
		// a redirection may not lead out of http either
		{server.Url("/redirect-to?file:///etc/hostname"), PlatformURLError::UNSUPPORTED_URL},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.url);
		std::shared_ptr<Recorder> loaded = Load(c.url);
		ASSERT_FALSE(loaded->events.empty());
		EXPECT_EQ(loaded->events.back(), "failure");
		EXPECT_EQ(loaded->error.code, c.code);
		EXPECT_EQ(loaded->body, "");

		std::vector<uint8_t> data;
		PlatformURLResponse response;
		PlatformURLError error;
		EXPECT_FALSE(PlatformURLConnection::SendSynchronousRequest(PlatformURLRequest(c.url.c_str(), 1, 10.0), data, response, error));
		EXPECT_EQ(error.code, c.code);
		EXPECT_TRUE(data.empty());
	}
}

TEST(PlatformURLConnection, FollowsRedirectionsUpToALimitWithoutReportingThem) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	std::shared_ptr<Recorder> followed = Load(server.Url("/redirect/3"));
	EXPECT_EQ(followed->events, (Events{"response 200", "data", "finish"}));
	EXPECT_EQ(followed->body, "arrived");
	EXPECT_EQ(followed->response.url, server.Url("/redirect/0"));

	std::shared_ptr<Recorder> looping = Load(server.Url("/redirect/" + std::to_string(PlatformURLTransfer::kMaxRedirections + 1)));
	EXPECT_EQ(looping->events, (Events{"failure"}));
	EXPECT_EQ(looping->error.code, PlatformURLError::TOO_MANY_REDIRECTS);
}

TEST(PlatformURLConnection, TransportFailuresEndInTheFailureEvent) {
	HttpTestServer server;
	HttpTestServer tlsServer("IP:127.0.0.1");
	ASSERT_TRUE(server.IsRunning());
	ASSERT_TRUE(tlsServer.IsRunning());
	const struct {
		std::string url;
		double timeout;
		Events events;
		PlatformURLError::Code code;
		size_t bodyBytes;
	} cases[] = {
		{RefusedURL("/"), 10.0, {"failure"}, PlatformURLError::CANNOT_CONNECT_TO_HOST, 0},
		{server.Url("/stall"), 0.5, {"response 200", "failure"}, PlatformURLError::TIMED_OUT, 0},
		{server.Url("/short/20"), 10.0, {"response 200", "data", "failure"}, PlatformURLError::NETWORK_CONNECTION_LOST, 10},
		// a self-signed certificate the system does not trust: verification is on
		{tlsServer.Url("/echo"), 10.0, {"failure"}, PlatformURLError::SERVER_CERTIFICATE_UNTRUSTED, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.url);
		std::shared_ptr<Recorder> loaded = Load(c.url, c.timeout);
		EXPECT_EQ(loaded->events, c.events);
		EXPECT_EQ(loaded->error.code, c.code) << loaded->error.userInfo;
		EXPECT_EQ(loaded->body.size(), c.bodyBytes);
		EXPECT_FALSE(loaded->error.description.empty());
	}
}

TEST(PlatformURLConnection, HttpsLoadsOnlyWithACertificateTrustedForTheHost) {
	HttpTestServer tls("IP:127.0.0.1");
	HttpTestServer wrongName("DNS:other.invalid");
	ASSERT_TRUE(tls.IsRunning());
	ASSERT_TRUE(wrongName.IsRunning());
	PlatformURLConnection::SetTrustStore(tls.CaFile().c_str());
	std::shared_ptr<Recorder> trusted = Load(tls.Url("/bytes/7"));
	EXPECT_EQ(trusted->events, (Events{"response 200", "data", "finish"}));
	EXPECT_EQ(trusted->body, Pattern(7));

	PlatformURLConnection::SetTrustStore(wrongName.CaFile().c_str());
	std::shared_ptr<Recorder> misnamed = Load(wrongName.Url("/bytes/7"));
	EXPECT_EQ(misnamed->events, (Events{"failure"}));
	EXPECT_EQ(misnamed->error.code, PlatformURLError::SERVER_CERTIFICATE_UNTRUSTED);

	// no authorities where the loader looks (a system without ca-certificates): the reason says so
	const std::string nowhere = testing::TempDir() + "no-authorities/ca-certificates.crt";
	PlatformURLConnection::SetTrustStore(nowhere.c_str());
	std::shared_ptr<Recorder> untrusted = Load(tls.Url("/bytes/7"));
	EXPECT_EQ(untrusted->events, (Events{"failure"}));
	EXPECT_EQ(untrusted->error.code, PlatformURLError::SERVER_CERTIFICATE_UNTRUSTED);
	EXPECT_NE(untrusted->error.userInfo.find("reason = no certificate authorities are installed at " + nowhere + "}"),
		std::string::npos) << untrusted->error.userInfo;
	PlatformURLConnection::SetTrustStore(nullptr);
}

TEST(PlatformURLConnection, ErrorDetailsCarryNoUserNameOrPassword) {
	const int port = HttpTestServer::ClosedPort();
	const std::string url = "http://player:hunter2@127.0.0.1:" + std::to_string(port) + "/login";
	std::shared_ptr<Recorder> loaded = Load(url);
	EXPECT_EQ(loaded->events, (Events{"failure"}));
	EXPECT_NE(loaded->error.userInfo.find("http://127.0.0.1:" + std::to_string(port) + "/login"), std::string::npos)
		<< loaded->error.userInfo;
	EXPECT_EQ(loaded->error.userInfo.find("hunter2"), std::string::npos);
	EXPECT_EQ(loaded->error.userInfo.find("player"), std::string::npos);
}

TEST(PlatformURLConnection, CancelStopsEveryLaterEventAndReleasesTheDelegate) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	const std::string url = server.Url("/bytes/300000");

	// right after the start
	std::shared_ptr<PlatformURLConnection> connection;
	std::shared_ptr<Recorder> recorder = Start(PlatformURLRequest(url.c_str(), 1, 10.0), &connection);
	std::weak_ptr<Recorder> delegate = recorder;
	connection->Cancel();
	EXPECT_EQ(connection->GetState(), PlatformURLConnection::CANCELLED);
	recorder.reset();
	EXPECT_TRUE(delegate.expired());
	RunMainQueueDry();

	// from inside the first body block: no more blocks, no end
	recorder = Start(PlatformURLRequest(url.c_str(), 1, 10.0), &connection);
	recorder->afterData = [](PlatformURLConnection& loading) { loading.Cancel(); };
	RunMainQueueDry();
	EXPECT_EQ(recorder->events, (Events{"response 200", "data"}));
	EXPECT_LT(recorder->body.size(), 300000u);
	EXPECT_EQ(connection->GetState(), PlatformURLConnection::CANCELLED);

	// before the start: it never starts
	connection = PlatformURLConnection::Create();
	connection->Cancel();
	auto never = std::make_shared<Recorder>();
	connection->Start(PlatformURLRequest(url.c_str(), 1, 10.0), never);
	RunMainQueueDry();
	EXPECT_TRUE(never->events.empty());
}

TEST(PlatformURLConnection, KeepsLoadingWhenItsOwnerLetsGo) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	std::shared_ptr<Recorder> recorder = Start(PlatformURLRequest(server.Url("/bytes/20").c_str(), 1, 10.0));
	ASSERT_TRUE(RunMainQueueUntil([&] { return recorder->ended; }));
	EXPECT_EQ(recorder->events, (Events{"response 200", "data", "finish"}));
}

TEST(PlatformURLConnection, SynchronousRequestBlocksUntilTheEnd) {
	HttpTestServer server;
	ASSERT_TRUE(server.IsRunning());
	std::vector<uint8_t> data;
	PlatformURLResponse response;
	PlatformURLError error;

	EXPECT_TRUE(PlatformURLConnection::SendSynchronousRequest(PlatformURLRequest(server.Url("/redirect/2").c_str(), 1, 10.0), data, response, error));
	EXPECT_EQ(std::string(data.begin(), data.end()), "arrived");
	EXPECT_EQ(response.statusCode, 200u);
	EXPECT_EQ(error.code, PlatformURLError::NONE);

	EXPECT_FALSE(PlatformURLConnection::SendSynchronousRequest(PlatformURLRequest(RefusedURL("/").c_str(), 1, 10.0), data, response, error));
	EXPECT_EQ(error.code, PlatformURLError::CANNOT_CONNECT_TO_HOST);
	EXPECT_EQ(response.statusCode, 0u);
	EXPECT_TRUE(data.empty());

	EXPECT_FALSE(PlatformURLConnection::SendSynchronousRequest(PlatformURLRequest(server.Url("/stall").c_str(), 1, 0.5), data, response, error));
	EXPECT_EQ(error.code, PlatformURLError::TIMED_OUT);
	EXPECT_TRUE(data.empty());

	// nothing was left for the main queue
	EXPECT_FALSE(PlatformMainQueue::HasPendingWork());
}

TEST(PlatformMainQueue, RunsDispatchedBlocksInALaterTurnInOrder) {
	std::string ran;
	PlatformMainQueue::Dispatch([&] { ran += 'a'; });
	PlatformMainQueue::Dispatch([&] {
		ran += 'b';
		PlatformMainQueue::Dispatch([&] { ran += 'c'; });
		// a turn inside a turn does nothing
		PlatformMainQueue::RunPending();
	});
	EXPECT_EQ(ran, "");
	EXPECT_TRUE(PlatformMainQueue::HasPendingWork());
	PlatformMainQueue::RunPending();
	EXPECT_EQ(ran, "ab");
	PlatformMainQueue::RunPending();
	EXPECT_EQ(ran, "abc");
	EXPECT_FALSE(PlatformMainQueue::HasPendingWork());
}
