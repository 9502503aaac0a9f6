#include "HttpTaskFixture.h"
#include "kivo-http-client/AKUHttpClient.h"
#include "kivo-http-client/AKUHttpClientPlatform.h"
#include "kivo-http-client/KIVOHttpTaskNSURL.h"
#include "kivo-http-client/KIVOUrlMgrNSURL.h"
#include "kivo-util/AKUUtil.h"
#include "platform/url/MainQueueTurns.h"
#include "platform/url/PlatformURLConnection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The curl fixture's context and server, with the platform back end set up
// as the platform host sets it up.
class NSURLTaskTest : public HttpTaskTest {
protected:
	void SetUp() override {
		HttpTaskTest::SetUp();
		AKUHttpClientPlatformSetupContext();
	}

	// Runs the platform's main queue, as the host does between frames,
	// until no task of this back end is in flight.
	void RunQueueUntilIdle() {
		EXPECT_TRUE(RunMainQueueUntil([] { return KIVOUrlMgrNSURL::Get()->GetTaskCount() == 0; }));
	}

	std::string Bytes(const char* global) {
		KIVOHttpTaskNSURL* task = GlobalObject<KIVOHttpTaskNSURL>(global);
		if (!task) return "<no task>";
		const QXLeanArray<uint8_t>& bytes = task->GetResponseBytes();
		return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
	}

	// A fresh task in t whose callback counts calls and keeps the last code.
	void NewTask() {
		Run(R"(
			t = KIVOHttpTaskNSURL.new()
			calls, code = 0, nil
			t:setCallback(function(task, c) calls = calls + 1; code = c; sameTask = task == t end)
		)");
	}
};

} // namespace

TEST_F(NSURLTaskTest, AsyncTransferReportsOnlyWhenTheMainQueueRunsAndCanRunAgain) {
	NewTask();
	Run(R"(
		t:setUrl(url .. "/bytes/3000")
		t:performAsync()
		busyAfterStart, callsAfterStart = t:isBusy(), calls
	)");
	EXPECT_EQ(Value("busyAfterStart"), "true");
	EXPECT_EQ(Value("callsAfterStart"), "0");
	// latched: the task is in flight even though only the manager knows it
	EXPECT_EQ(KIVOUrlMgrNSURL::Get()->GetTaskCount(), 1u);
	RunQueueUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Value("code"), "200");
	EXPECT_EQ(Value("sameTask"), "true");
	EXPECT_EQ(Value("t:isBusy()"), "false");
	EXPECT_EQ(Value("t:getSize()"), "3000");
	EXPECT_EQ(Bytes("t"), ServerPattern(3000));
	EXPECT_EQ(Value("t:getResponseHeader('Content-Length')"), "3000");
	EXPECT_EQ(Value("t:getResponseHeader('content-length')"), "nil");
	EXPECT_EQ(Value("t:getProgress()"), "1");

	// once more: the received count goes on growing across transfers
	Run("t:performAsync()");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("calls"), "2");
	EXPECT_EQ(GlobalObject<KIVOHttpTaskNSURL>("t")->GetReceived(), 6000.0f);
	EXPECT_EQ(Value("t:getProgress()"), "2");
}

TEST_F(NSURLTaskTest, ProgressIsTheNegatedCountWhenNoLengthWasAnnounced) {
	NewTask();
	Run("t:setUrl(url .. '/chunked/500'); t:performAsync()");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("code"), "200");
	EXPECT_EQ(Value("t:getProgress()"), "-500");
	EXPECT_EQ(Bytes("t"), ServerPattern(500));
}

TEST_F(NSURLTaskTest, BlockingTransferCompletesInsideTheCallWithoutHeadersOrProgress) {
	NewTask();
	Run(R"(
		t:httpGet(url .. "/redirect/2", nil, false, true)
		callsOnReturn, codeOnReturn = calls, code
	)");
	EXPECT_EQ(Value("callsOnReturn"), "1");
	EXPECT_EQ(Value("codeOnReturn"), "200");
	EXPECT_EQ(Value("t:getString()"), "arrived");
	EXPECT_EQ(Value("t:getResponseHeader('Content-Length')"), "nil");
	EXPECT_EQ(Value("t:getProgress()"), "0");
	EXPECT_EQ(Value("t:isBusy()"), "false");
	EXPECT_FALSE(PlatformMainQueue::HasPendingWork());
}

TEST_F(NSURLTaskTest, ABodyGoesWithOneRequestAndAGetAfterAPostSendsNone) {
	NewTask();
	Run(R"(
		t:httpPost(url .. "/echo", "a\0b", nil, false, true)
		posted = t:getString()
		t:httpGet(url .. "/echo", nil, false, true)
		fetched = t:getString()
		t:setBody("once")
		t:setVerb(KIVOHttpTaskNSURL.HTTP_PUT)
		t:performAsync()
	)");
	RunQueueUntilIdle();
	Run("putFirst = t:getString(); t:performAsync()");
	RunQueueUntilIdle();
	Run("putAgain = t:getString()");
	EXPECT_EQ(Value("posted:find('METHOD POST\\nHost', 1, true) ~= nil"), "true");
	EXPECT_EQ(Value("posted:find('BODY 3\\na\\0b', 1, true) ~= nil"), "true");
	const std::string fetched = Value("fetched");
	EXPECT_NE(fetched.find("METHOD GET\n"), std::string::npos) << fetched;
	EXPECT_NE(fetched.find("BODY 0\n"), std::string::npos) << fetched;
	EXPECT_NE(Value("putFirst").find("BODY 4\nonce"), std::string::npos);
	const std::string putAgain = Value("putAgain");
	EXPECT_NE(putAgain.find("METHOD PUT\n"), std::string::npos) << putAgain;
	EXPECT_NE(putAgain.find("BODY 0\n"), std::string::npos) << putAgain;
}

TEST_F(NSURLTaskTest, VerbsPickTheMethodAndHeadersJoinWithoutRegardToCase) {
	const struct {
		const char* verb;
		const char* method;
	} verbs[] = {
		{"KIVOHttpTaskNSURL.HTTP_GET", "METHOD GET\n"},
		{"KIVOHttpTaskNSURL.HTTP_POST", "METHOD POST\n"},
		{"KIVOHttpTaskNSURL.HTTP_PUT", "METHOD PUT\n"},
		{"KIVOHttpTaskNSURL.HTTP_DELETE", "METHOD DELETE\n"},
		// not a verb: the request keeps its default method
		{"7", "METHOD GET\n"},
	};
	for (const auto& v : verbs) {
		NewTask();
		Run(std::string("t:setUrl(url .. '/echo'); t:setVerb(") + v.verb + "); t:performSync()");
		EXPECT_NE(Value("t:getString()").find(v.method), std::string::npos) << v.verb;
	}
	NewTask();
	Run("t:setUrl(url .. '/bytes/9'); t:setVerb(KIVOHttpTaskNSURL.HTTP_HEAD); t:performSync()");
	EXPECT_EQ(Value("code"), "200");
	EXPECT_EQ(Value("t:getSize()"), "0");

	NewTask();
	Run(R"(
		t:setHeader("X-Case", "first")
		t:setHeader("X-Case", "second")
		t:setHeader("x-case", "lower")
		t:setHeader("X-Empty", "")
		t:httpGet(url .. "/echo", nil, false, true)
	)");
	const std::string echo = Value("t:getString()");
	// ascending names: "X-Case" before "x-case"; one field for both
	EXPECT_NE(echo.find("\nX-Case: second,lower\n"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("first"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("x-case"), std::string::npos) << echo;
	EXPECT_NE(echo.find("\nX-Empty: \n"), std::string::npos) << echo;

	NewTask();
	Run("t:httpGet(url .. '/twice', nil, false, true); t:performAsync()");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("t:getResponseHeader('X-Twice')"), "a, b");
}

TEST_F(NSURLTaskTest, SettingsThisBackEndDoesNotSupportChangeNothing) {
	NewTask();
	const std::string output = mContext.RunCaptured(R"(
		t:setCookieDst("cookies-in.txt")
		t:setCookieSrc("cookies-out.txt")
		t:setFailOnError(true)
		t:setVerbose(true)
		t:setFollowRedirects(false)
		t:httpGet(url .. "/status/404", "SomeAgent/2", true, true)
		notFound = t:getString()
		t:httpGet(url .. "/redirect/1", "SomeAgent/2", true, true)
		redirected = t:getString()
		t:setUserAgent("SomeAgent/2")
		t:httpGet(url .. "/echo", "SomeAgent/2", true, true)
		echo = t:getString()
	)");
	EXPECT_EQ(output, "");
	EXPECT_EQ(Value("notFound"), "status 404");
	EXPECT_EQ(Value("redirected"), "arrived");
	EXPECT_EQ(Value("echo:find('SomeAgent', 1, true)"), "nil");
	EXPECT_EQ(Value("calls"), "3");
}

TEST_F(NSURLTaskTest, FailedTransfersCompleteAsFailedWithCodeZero) {
	HttpTestServer untrusted("IP:127.0.0.1");
	ASSERT_TRUE(untrusted.IsRunning());
	const std::string cases[] = {
		"http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/",
		// the status line arrived, the body never did: not a 200
		mServer.Url("/stall"),
		untrusted.Url("/bytes/5"),
		"file:///etc/hostname",
		mServer.Url("/redirect-to?file:///etc/hostname"),
		mServer.Url("/redirect/20"),
		"not a url",
		"http://bad\xff.invalid/",
	};
	for (const std::string& target : cases) {
		for (const char* blocking : {"false", "true"}) {
			SCOPED_TRACE(target + (blocking[0] == 't' ? " blocking" : " async"));
			NewTask();
			const std::string output = mContext.RunCaptured("t:setTimeout(1); t:httpGet('" + target + "', nil, false, " + blocking + ")");
			RunQueueUntilIdle();
			EXPECT_EQ(Value("calls"), "1");
			EXPECT_EQ(Value("code"), "0");
			EXPECT_EQ(Value("t:getResponseCode()"), "0");
			EXPECT_EQ(Value("t:isBusy()"), "false");
			EXPECT_EQ(Value("t:getSize()"), "0");
			if (blocking[0] == 't') {
				EXPECT_EQ(output.rfind("Error: ", 0), 0u) << output;
			}
		}
	}
}

TEST_F(NSURLTaskTest, AConnectionThatCannotBeMadeCompletesAsFailedInALaterTurn) {
	NewTask();
	PlatformURLConnection::FailNextCreations(1);
	const std::string output = mContext.RunCaptured(R"(
		t:setUrl(url .. "/bytes/5")
		t:performAsync()
		callsAfterStart, busyAfterStart = calls, t:isBusy()
	)");
	EXPECT_EQ(output.rfind("Error: ", 0), 0u) << output;
	EXPECT_EQ(Value("callsAfterStart"), "0");
	EXPECT_EQ(Value("busyAfterStart"), "true");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Value("code"), "0");
	EXPECT_EQ(Value("t:isBusy()"), "false");

	// and the task works again afterwards
	Run("t:performAsync()");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("code"), "200");
}

TEST_F(NSURLTaskTest, CookiesAndCredentialsNeverReachTheLog) {
	const std::string refused = "http://player:pass-secret@127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";
	NewTask();
	const std::string output = mContext.RunCaptured(R"(
		t:setVerbose(true)
		t:setHeader("Authorization", "Bearer auth-secret")
		t:setHeader("Cookie", "session=cookie-secret")
		t:setUrl(")" + refused + R"(")
		t:performSync()
		t:performAsync()
	)");
	const std::string later = CapturedOutput([this] { RunQueueUntilIdle(); });
	for (const std::string& log : {output, later}) {
		EXPECT_NE(log.find("Error: "), std::string::npos) << log;
		for (const char* secret : {"pass-secret", "player", "auth-secret", "cookie-secret"}) {
			EXPECT_EQ(log.find(secret), std::string::npos) << log;
		}
	}
}

TEST_F(NSURLTaskTest, ACallbackMayStartItsTaskAgainAndADroppedTaskStillCompletes) {
	Run(R"(
		order = {}
		local t = KIVOHttpTaskNSURL.new()
		t:setUrl(url .. "/bytes/5")
		t:setCallback(function(task, c)
			order[#order + 1] = c
			if #order == 1 then task:performAsync() end
		end)
		t:performAsync()
		t = nil
		collectgarbage()
	)");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("#order"), "2");
	EXPECT_EQ(Value("order[2]"), "200");
}

TEST_F(NSURLTaskTest, AStartWhileATransferIsInFlightIsRefusedAndChangesNothing) {
	NewTask();
	Run(R"(
		t:setUrl(url .. "/bytes/10")
		t:performAsync()
		t:performAsync()
		t:performSync()
		t:httpGet(url .. "/bytes/20")
	)");
	EXPECT_EQ(KIVOUrlMgrNSURL::Get()->GetTaskCount(), 1u);
	EXPECT_EQ(GlobalObject<KIVOHttpTaskNSURL>("t")->GetUrl(), mServer.Url("/bytes/10"));
	RunQueueUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Bytes("t"), ServerPattern(10));
}

TEST_F(NSURLTaskTest, AScriptStreamTakesTheBodyEvenWhenReplacedMidTransfer) {
	Run(R"(
		t = KIVOHttpTaskNSURL.new()
		first = KIVOMemStream.new(); first:open()
		t:setStream(first)
		t:httpGet(url .. "/bytes/50", nil, false, true)
		firstLength = first:getLength()

		local replaced = KIVOMemStream.new(); replaced:open()
		second = KIVOMemStream.new(); second:open()
		t:setStream(replaced)
		t:httpGet(url .. "/bytes/3000")
		t:setStream(second)
		replaced = nil
		collectgarbage()
	)");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("firstLength"), "50");
	EXPECT_EQ(Value("t:getSize()"), "0");
	EXPECT_EQ(Value("second:getLength()"), "3000");

	// a stream closed meanwhile takes nothing
	Run("t:httpGet(url .. '/bytes/40'); second:close()");
	RunQueueUntilIdle();
	EXPECT_EQ(Value("t:isBusy()"), "false");
	EXPECT_EQ(Value("t:getSize()"), "0");
}

TEST_F(NSURLTaskTest, TeardownWithTransfersInFlightLeavesNothingBehind) {
	Run(R"(
		for i = 1, 3 do
			local t = KIVOHttpTaskNSURL.new()
			t:setCallback(function() error("no callback during teardown") end)
			t:setUrl(url .. (i == 1 and "/stall" or "/bytes/100000"))
			t:performAsync()
		end
		collectgarbage()
	)");
	PlatformMainQueue::RunPending();
	EXPECT_EQ(KIVOUrlMgrNSURL::Get()->GetTaskCount(), 3u);
	mContext.Destroy();
	// what the connections had under way reaches nobody
	RunMainQueueDry();
}

TEST(NSURLTaskSetup, TheHostsDefaultIsCurlAndThePlatformClassHasTheSameInterface) {
	KIVOTestContext context;
	AKUUtilSetupContext();
	AKUHttpClientSetupContext();
	EXPECT_EQ(context.Run("assert(KIVOHttpTaskNSURL == nil and KIVOHttpTaskCurl ~= nil)"), 0);
	AKUHttpClientPlatformSetupContext();
	EXPECT_EQ(context.Run(R"(
		local curl, platform = KIVOHttpTaskCurl.new(), KIVOHttpTaskNSURL.new()
		for _, name in ipairs({"getProgress", "getResponseCode", "getResponseHeader", "getSize", "getString",
				"httpGet", "httpPost", "isBusy", "parseXml", "performAsync", "performSync", "setCallback",
				"setCookieDst", "setCookieSrc", "setBody", "setFailOnError", "setFollowRedirects", "setHeader",
				"setStream", "setTimeout", "setUrl", "setUserAgent", "setVerb", "setVerbose"}) do
			assert(type(platform[name]) == type(curl[name]), name)
		end
		for _, verb in ipairs({"HTTP_GET", "HTTP_HEAD", "HTTP_POST", "HTTP_PUT", "HTTP_DELETE"}) do
			assert(KIVOHttpTaskNSURL[verb] == KIVOHttpTaskCurl[verb], verb)
		end
	)"), 0);
}
