#include "HttpTaskFixture.h"

#include "kivo-http-client/KIVOUrlMgrCurl.h"
#include "qx-util/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

// curl_easy_init fails while this is set, as it does when memory runs out.
static bool sFailEasyInit = false;
extern "C" CURL* __real_curl_easy_init();
extern "C" CURL* __wrap_curl_easy_init() {
	return sFailEasyInit ? nullptr : __real_curl_easy_init();
}

TEST_F(HttpTaskTest, BlockingGetReceivesTheBodyAndCallsBackBeforeReturning) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		t:setCallback(function(...)
			calls = (calls or 0) + 1
			args = select('#', ...)
			sameTask = (...) == t
			code = select(2, ...)
		end)
		t:httpGet(url .. "/bytes/5000", nil, false, true)
		callsOnReturn = calls
	)");
	EXPECT_EQ(Value("callsOnReturn"), "1");
	EXPECT_EQ(Value("args"), "2");
	EXPECT_EQ(Value("sameTask"), "true");
	EXPECT_EQ(Value("code"), "200");
	EXPECT_EQ(Value("t:getResponseCode()"), "200");
	EXPECT_EQ(Value("t:getResponseHeader('Content-Length')"), "5000");
	EXPECT_EQ(Value("t:getResponseHeader('content-length')"), "nil");
	EXPECT_EQ(Value("t:getProgress()"), "1");
	EXPECT_EQ(Value("t:isBusy()"), "false");
	EXPECT_EQ(Body("t"), ServerPattern(5000));
}

TEST_F(HttpTaskTest, AsyncTransferCompletesInALaterPumpAndCanRunAgain) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		calls = 0
		t:setCallback(function(task, code) calls = calls + 1; lastCode = code end)
		t:setUrl(url .. "/bytes/100")
		t:performAsync()
		busyAfterStart, callsAfterStart = t:isBusy(), calls
	)");
	EXPECT_EQ(Value("busyAfterStart"), "true");
	EXPECT_EQ(Value("callsAfterStart"), "0");
	PumpUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Value("lastCode"), "200");
	EXPECT_EQ(Value("t:isBusy()"), "false");

	Run("t:performAsync()");
	PumpUntilIdle();
	EXPECT_EQ(Value("calls"), "2");
	EXPECT_EQ(Body("t"), ServerPattern(100));
}

TEST_F(HttpTaskTest, ACallbackMayStartTransfersThatRunFromTheNextPump) {
	Run(R"(
		order = {}
		t = KIVOHttpTaskCurl.new()
		other = KIVOHttpTaskCurl.new()
		other:setUrl(url .. "/bytes/3")
		other:setCallback(function() order[#order + 1] = "other" end)
		t:setUrl(url .. "/bytes/5")
		t:setCallback(function(task)
			order[#order + 1] = "t"
			if #order == 1 then
				task:performAsync()
				other:performAsync()
				order[#order + 1] = "started"
			end
		end)
		t:performAsync()
	)");
	PumpUntilIdle();
	EXPECT_EQ(Value("order[1] .. ',' .. order[2]"), "t,started");
	EXPECT_EQ(Value("#order"), "4");
	EXPECT_EQ(Value("t:isBusy()"), "false");
}

TEST_F(HttpTaskTest, ACallbackErrorIsReportedAndTheOtherTransfersStillComplete) {
	Run(R"(
		completed = 0
		for i = 1, 3 do
			local t = KIVOHttpTaskCurl.new()
			t:setUrl(url .. "/bytes/" .. i)
			t:setCallback(function(task)
				completed = completed + 1
				if task:getSize() == 2 then error("callback broke") end
			end)
			t:performAsync()
		end
	)");
	const std::string output = CapturedOutput([this] { PumpUntilIdle(); });
	EXPECT_NE(output.find("callback broke"), std::string::npos) << output;
	EXPECT_EQ(Value("completed"), "3");
}

TEST_F(HttpTaskTest, AStartWhileATransferIsInFlightIsRefusedAndChangesNothing) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		calls = 0
		t:setCallback(function() calls = calls + 1 end)
		t:setUrl(url .. "/bytes/10")
		t:performAsync()
		t:performAsync()
		t:performSync()
		t:httpGet(url .. "/bytes/20")
		t:httpPost(url .. "/echo", "x", nil, false, true)
	)");
	EXPECT_EQ(Task("t")->GetUrl(), mServer.Url("/bytes/10"));
	PumpUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Body("t"), ServerPattern(10));
}

TEST_F(HttpTaskTest, PostSendsItsBodyAndALaterGetSendsNone) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		t:httpPost(url .. "/echo", "a\0b", nil, false, true)
		posted = t:getString()
		t:httpGet(url .. "/echo", nil, false, true)
		fetched = t:getString()
		t:setVerb(KIVOHttpTaskCurl.HTTP_PUT)
		t:performSync()
		put = t:getString()
		local buffer = KIVODataBuffer.new()
		buffer:setString("from a buffer")
		t:httpPost(url .. "/echo", buffer, nil, false, true)
		fromBuffer = t:getString()
	)");
	// the bytes after a zero byte too
	EXPECT_EQ(Value("posted:find('METHOD POST\\n', 1, true) ~= nil"), "true");
	EXPECT_EQ(Value("posted:find('BODY 3\\na\\0b', 1, true) ~= nil"), "true");

	// without the mend libcurl still sent the POST body with the GET
	const std::string fetched = Value("fetched");
	EXPECT_NE(fetched.find("METHOD GET\n"), std::string::npos) << fetched;
	EXPECT_NE(fetched.find("BODY 0\n"), std::string::npos) << fetched;
	EXPECT_EQ(fetched.find("Content-Length"), std::string::npos) << fetched;

	EXPECT_EQ(Value("put:find('METHOD PUT\\n', 1, true) ~= nil"), "true");
	EXPECT_EQ(Value("put:find('BODY 3\\na\\0b', 1, true) ~= nil"), "true");
	EXPECT_NE(Value("fromBuffer").find("BODY 13\nfrom a buffer"), std::string::npos);
}

TEST_F(HttpTaskTest, VerbsChooseTheRequestMethod) {
	struct Case {
		const char* verbs;
		const char* method;
		bool bodyReceived;
	};
	const Case cases[] = {
		{"KIVOHttpTaskCurl.HTTP_DELETE", "DELETE", true},
		{"KIVOHttpTaskCurl.HTTP_PUT, 7", "PUT", true},
		{"KIVOHttpTaskCurl.HTTP_HEAD", "HEAD", false},
		{"KIVOHttpTaskCurl.HTTP_HEAD, KIVOHttpTaskCurl.HTTP_GET", "GET", true},
	};
	for (const Case& c : cases) {
		Run(std::string("t = KIVOHttpTaskCurl.new(); t:setUrl(url .. '/echo')\n") + "for _, verb in ipairs({" + c.verbs +
			"}) do t:setVerb(verb) end\n" + "t:performSync()");
		EXPECT_EQ(Value("t:getResponseCode()"), "200") << c.verbs;
		if (c.bodyReceived) {
			EXPECT_EQ(Body("t").rfind(std::string("METHOD ") + c.method + "\n", 0), 0u) << c.verbs << ": " << Body("t");
		} else {
			EXPECT_EQ(Body("t"), "") << c.verbs;
		}
	}
}

TEST_F(HttpTaskTest, RequestHeadersGoOutInNameOrderAndAnEmptyValueDropsLibcurlsOwn) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		t:setHeader("X-B", "first")
		t:setHeader("X-B", "2")
		t:setHeader("x-a", "lower")
		t:setHeader("X-A", "1")
		t:setHeader("Accept", "")
		t:httpGet(url .. "/echo", nil, false, true)
	)");
	const std::string echo = Body("t");
	const size_t upperA = echo.find("X-A: 1\n");
	const size_t upperB = echo.find("X-B: 2\n");
	const size_t lowerA = echo.find("x-a: lower\n");
	ASSERT_NE(upperA, std::string::npos) << echo;
	ASSERT_NE(upperB, std::string::npos) << echo;
	ASSERT_NE(lowerA, std::string::npos) << echo;
	EXPECT_LT(upperA, upperB);
	EXPECT_LT(upperB, lowerA);
	EXPECT_EQ(echo.find("first"), std::string::npos) << echo;
	EXPECT_EQ(echo.find("Accept"), std::string::npos) << echo;
}

TEST_F(HttpTaskTest, HeaderLinesThatWouldNotFitOrBreakTheRequestAreLeftOut) {
	// name + ": " + value + terminating zero within 1024 bytes
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		t:setHeader("X-Fits", string.rep("f", 1024 - 3 - 6 - 1))
		t:setHeader("X-Over", string.rep("o", 1024 - 3 - 6))
		t:setHeader("X-Huge", string.rep("h", 100000))
		t:setHeader("X-Split", "1\r\nX-Injected: yes")
		t:setHeader("X-Kept", "kept")
	)");
	const std::string output = mContext.RunCaptured("t:httpGet(url .. '/echo', nil, false, true)");
	const std::string echo = Body("t");
	EXPECT_NE(echo.find("X-Fits: " + std::string(1014, 'f') + "\n"), std::string::npos) << echo;
	EXPECT_NE(echo.find("X-Kept: kept\n"), std::string::npos) << echo;
	for (const char* absent : {"X-Over", "X-Huge", "X-Split", "X-Injected"}) {
		EXPECT_EQ(echo.find(absent), std::string::npos) << absent;
	}
	EXPECT_NE(output.find("\"X-Over\" is too long"), std::string::npos) << output;
	EXPECT_NE(output.find("\"X-Split\" holds a line break"), std::string::npos) << output;
}

TEST_F(HttpTaskTest, RepeatedResponseHeadersJoinWithAComma) {
	Run("t = KIVOHttpTaskCurl.new(); t:httpGet(url .. '/twice', nil, false, true)");
	EXPECT_EQ(Value("t:getResponseHeader('X-Twice')"), "a,b");
}

TEST_F(HttpTaskTest, AnnouncedLengthsPresizeOnlyWithinBoundsAndNeverCutTheBody) {
	struct Case {
		const char* path;
		std::string body;
	};
	const Case cases[] = {
		{"/lower/5", ServerPattern(5)},
		{"/bytes/5", ServerPattern(5)},
		// more than announced: whole, not clipped at the announcement
		{"/chunked-announce/100000/4", ServerPattern(100000)},
		// beyond the bound or beyond any integer: not trusted for the size
		{"/chunked-announce/10/4000000000", ServerPattern(10)},
		{"/chunked-announce/10/99999999999999999999", ServerPattern(10)},
		// a redirection's announcement does not hold for the response after it
		{"/redirect-lower/2", ServerPattern(2)},
		{"/redirect-lower/5000", ServerPattern(5000)},
	};
	for (const Case& c : cases) {
		Run(std::string("t = KIVOHttpTaskCurl.new(); t:setFollowRedirects(true); t:httpGet(url .. '") + c.path +
			"', nil, false, true)");
		EXPECT_EQ(Body("t"), c.body) << c.path;
	}
}

// An announced length sizes the receiver, not the body: a HEAD, an error
// status that fail-on-error drops and a body cut short keep only the bytes
// that arrived.
TEST_F(HttpTaskTest, OnlyBytesThatArriveMakeTheBody) {
	struct Case {
		const char* request;
		std::string body;
	};
	const Case cases[] = {
		{"t:setVerb(KIVOHttpTaskCurl.HTTP_HEAD); t:setUrl(url .. '/lower/5')", ""},
		{"t:setUrl(url .. '/status-lower/404')", ""},
		{"t:setUrl(url .. '/short/10')", ServerPattern(5)},
	};
	for (const Case& c : cases) {
		Run(std::string("t = KIVOHttpTaskCurl.new(); ") + c.request + "; t:performSync()");
		EXPECT_EQ(Body("t"), c.body) << c.request;
		EXPECT_EQ(Value("t:getSize()"), std::to_string(c.body.size())) << c.request;
	}
}

// Settings made while a transfer is in flight, and the start that is then
// refused, leave that transfer as it began; the next one takes them.
TEST_F(HttpTaskTest, ATransferInFlightKeepsTheSettingsItStartedWith) {
	struct Case {
		const char* start;
		const char* change;
		std::string first;
		std::string next;
	};
	const Case cases[] = {
		{"t:setUrl(url .. '/bytes/10'); t:performAsync()", "t:setUrl(url .. '/bytes/20')", ServerPattern(10),
			ServerPattern(20)},
		{"t:httpGet(url .. '/bytes/10')", "t:setUrl(url .. '/bytes/20')", ServerPattern(10), ServerPattern(20)},
		{"t:httpPost(url .. '/body', 'first')", "t:setBody('second')", "first", "second"},
		{"t:httpGet(url .. '/lower/10')", "t:setVerb(KIVOHttpTaskCurl.HTTP_POST); t:setBody('posted'); t:setUrl(url .. '/body')",
			ServerPattern(10), "posted"},
	};
	for (const Case& c : cases) {
		Run(std::string("t = KIVOHttpTaskCurl.new(); ") + c.start + "; " + c.change + "; t:performAsync()");
		PumpUntilIdle();
		EXPECT_EQ(Body("t"), c.first) << c.change;
		Run("t:performAsync()");
		PumpUntilIdle();
		EXPECT_EQ(Body("t"), c.next) << c.change;
	}
}

TEST_F(HttpTaskTest, FailOnErrorDropsAnErrorBodyUntilTurnedOff) {
	Run("t = KIVOHttpTaskCurl.new(); t:httpGet(url .. '/status/404', nil, false, true)");
	EXPECT_EQ(Value("t:getResponseCode()"), "404");
	EXPECT_EQ(Value("t:getSize()"), "0");
	Run("t:setFailOnError(false); t:performSync()");
	EXPECT_EQ(Value("t:getResponseCode()"), "404");
	EXPECT_EQ(Body("t"), "status 404");
}

TEST_F(HttpTaskTest, RedirectsAreFollowedOnlyWhenAskedAndOnlySoFar) {
	Run("t = KIVOHttpTaskCurl.new(); t:httpGet(url .. '/redirect/3', nil, false, true)");
	EXPECT_EQ(Value("t:getResponseCode()"), "302");
	Run("t:setFollowRedirects(true); t:performSync()");
	EXPECT_EQ(Value("t:getResponseCode()"), "200");
	EXPECT_EQ(Body("t"), "arrived");
	Run("t = KIVOHttpTaskCurl.new(); t:setFollowRedirects(true); t:httpGet(url .. '/redirect/15', nil, false, true)");
	EXPECT_EQ(Value("t:getResponseCode()"), "0");
}

TEST_F(HttpTaskTest, FailedTransfersCompleteAsFailedWithCodeZero) {
	const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";
	const std::string cases[] = {
		refused,
		// the status line arrived, the body never did: not a 200
		mServer.Url("/stall"),
		// only http and https, also behind a redirection
		"file:///etc/hostname",
		mServer.Url("/redirect-to?file:///etc/hostname"),
	};
	for (const std::string& target : cases) {
		Run(R"(
			t = KIVOHttpTaskCurl.new()
			calls, code = 0, nil
			t:setTimeout(1)
			t:setFollowRedirects(true)
			t:setCallback(function(task, c) calls = calls + 1; code = c end)
			t:setUrl(")" + target + R"(")
			t:performAsync()
		)");
		PumpUntilIdle();
		EXPECT_EQ(Value("calls"), "1") << target;
		EXPECT_EQ(Value("code"), "0") << target;
		EXPECT_EQ(Value("t:getResponseCode()"), "0") << target;
		EXPECT_EQ(Value("t:isBusy()"), "false") << target;
		EXPECT_EQ(Value("t:getSize()"), "0") << target;
	}
}

TEST_F(HttpTaskTest, HttpsVerifiesTheServerAgainstTheTasksAuthorities) {
	HttpTestServer tls("IP:127.0.0.1");
	HttpTestServer wrongName("DNS:other.invalid");
	ASSERT_TRUE(tls.IsRunning());
	ASSERT_TRUE(wrongName.IsRunning());
	// no authorities at the file named (a system without ca-certificates): said at any verbosity
	const std::string nowhere = testing::TempDir() + "no-authorities/ca-certificates.crt";
	struct Case {
		const HttpTestServer& server;
		std::string caFile;
		const char* code;
		std::string said;
	};
	const Case cases[] = {
		{tls, tls.CaFile(), "200", ""},
		{tls, "", "0", ""},
		{wrongName, wrongName.CaFile(), "0", ""},
		{tls, nowhere, "0", "KIVOHttpTaskCurl: " + tls.Url("/bytes/7") + ": no certificate authorities are installed at " + nowhere + "\n"},
	};
	for (const Case& c : cases) {
		Run("t = KIVOHttpTaskCurl.new()");
		if (!c.caFile.empty()) Task("t")->SetCaFile(c.caFile.c_str());
		const std::string output = mContext.RunCaptured("t:httpGet('" + c.server.Url("/bytes/7") + "', nil, false, true)");
		EXPECT_EQ(Value("t:getResponseCode()"), c.code) << c.server.Url("") << " trusting " << c.caFile;
		EXPECT_EQ(Body("t"), c.code == std::string("200") ? ServerPattern(7) : "");
		EXPECT_EQ(output, c.said);
	}
}

TEST_F(HttpTaskTest, ATaskWithoutAHandleCompletesAsFailedInsteadOfStayingBusy) {
	sFailEasyInit = true;
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		calls = 0
		t:setCallback(function(task, c) calls = calls + 1; code = c end)
		t:setUrl(url .. "/bytes/5")
		t:performAsync()
		callsAfterStart = calls
	)");
	sFailEasyInit = false;
	EXPECT_EQ(Value("callsAfterStart"), "0");
	PumpUntilIdle();
	EXPECT_EQ(Value("calls"), "1");
	EXPECT_EQ(Value("code"), "0");
	EXPECT_EQ(Value("t:isBusy()"), "false");
	Run("t:performSync()");
	EXPECT_EQ(Value("calls"), "2");
	EXPECT_EQ(Value("t:isBusy()"), "false");
}

TEST_F(HttpTaskTest, LargeBodiesArriveWholeInEveryReceiver) {
	const size_t size = 3000000;
	const std::string expected = ServerPattern(size);
	for (const char* path : {"/bytes/3000000", "/lower/3000000", "/chunked/3000000"}) {
		Run(std::string("t = KIVOHttpTaskCurl.new(); t:httpGet(url .. '") + path + "', nil, false, true)");
		EXPECT_TRUE(Body("t") == expected) << path << ": " << Body("t").size() << " bytes";
	}
	EXPECT_EQ(Value("t:getProgress()"), "0") << "a chunked body has no total";

	Run(R"(
		whole = t:getString()
		t = KIVOHttpTaskCurl.new()
		stream = KIVOMemStream.new()
		stream:open()
		t:setStream(stream)
		t:httpGet(url .. "/lower/3000000", nil, false, true)
		stream:seek(0)
		streamed = stream:read(stream:getLength())
	)");
	// a script stream takes the body, even where a length was announced
	EXPECT_EQ(Value("#streamed"), std::to_string(size));
	EXPECT_EQ(Value("streamed == whole"), "true");
	EXPECT_EQ(Value("t:getSize()"), "0");
	EXPECT_EQ(Value("t:getProgress()"), "1");
}

TEST_F(HttpTaskTest, VerboseTraceNeverShowsCookiesOrCredentials) {
	Run(R"(
		t = KIVOHttpTaskCurl.new()
		t:setCookieDst("")
		t:setHeader("Authorization", "Bearer auth-secret-value")
		t:setHeader("Cookie", "c=cookie-request-secret")
		t:setHeader("X-Visible", "shown")
		t:setVerbose(true)
	)");
	const std::string trace = mContext.RunCaptured(R"(
		t:httpGet(url .. "/set-cookie", nil, true, true)
		t:httpGet(url .. "/echo", nil, true, true)
	)");
	EXPECT_NE(trace.find("> X-Visible: shown"), std::string::npos) << trace;
	EXPECT_NE(trace.find("> Authorization: [hidden]"), std::string::npos) << trace;
	EXPECT_NE(trace.find("< Set-Cookie: [hidden]"), std::string::npos) << trace;
	for (const char* secret : {"auth-secret-value", "cookie-request-secret", "cookie-secret-value"}) {
		EXPECT_EQ(trace.find(secret), std::string::npos) << secret << " in\n" << trace;
	}
	// the cookie still went out
	EXPECT_NE(Body("t").find("session=cookie-secret-value"), std::string::npos) << Body("t");
}

// libcurl's notes quote whole URLs, as a redirection's target: the user
// name and password in them never reach the trace.
TEST_F(HttpTaskTest, VerboseTraceNeverShowsUrlCredentials) {
	const std::string host = mServer.Url("").substr(7);
	const std::string target = "http://target-user:target-password@" + host + "/echo";
	const std::string trace = mContext.RunCaptured("t = KIVOHttpTaskCurl.new(); t:setFollowRedirects(true); "
		"t:httpGet('http://start-user:start-password@" + host + "/redirect-to?" + target + "', nil, true, true)");
	EXPECT_NE(trace.find("http://[hidden]@" + host + "/echo"), std::string::npos) << trace;
	for (const char* secret : {"target-user", "target-password", "start-user", "start-password"}) {
		EXPECT_EQ(trace.find(secret), std::string::npos) << secret << " in\n" << trace;
	}
	// the credentials still went out
	EXPECT_EQ(Value("t:getResponseCode()"), "200");
}

TEST_F(HttpTaskTest, CookiesReachTheJarWhenTheTaskGoesAndComeBackFromIt) {
	const std::filesystem::path jar = std::filesystem::temp_directory_path() / ("kivo-jar-" + std::to_string(getpid()));
	Run(R"(
		local t = KIVOHttpTaskCurl.new()
		t:setCookieDst("")
		t:setCookieSrc(")" + jar.string() + R"(")
		t:httpGet(url .. "/set-cookie", nil, false, true)
		t = nil
		collectgarbage()
		collectgarbage()
		t2 = KIVOHttpTaskCurl.new()
		t2:setCookieDst(")" + jar.string() + R"(")
		t2:httpGet(url .. "/echo", nil, false, true)
	)");
	EXPECT_TRUE(std::filesystem::exists(jar));
	EXPECT_NE(Body("t2").find("Cookie: session=cookie-secret-value\n"), std::string::npos) << Body("t2");
	std::filesystem::remove(jar);
}

// Cookie files are files of the engine: one inside a mounted archive is read
// from the archive, and a jar there is refused as any write into an archive
// is, instead of libcurl writing a host file in the mount's place.
TEST_F(HttpTaskTest, CookieFilesResolveThroughTheVirtualFileSystem) {
	TempDir dir;
	const std::string folder = dir.Path() + "assets";
	std::filesystem::create_directories(folder);
	MakeZipArchive(folder + "/pack.zip", "[('cookies.txt', '# kept\\n127.0.0.1\\tFALSE\\t/\\tFALSE\\t0\\tfrom\\tarchive\\r\\n')]");
	Run("assert(KIVOFileSystem.mountVirtualDirectory('" + folder + "', '" + folder + "/pack.zip'))");
	const std::string output = mContext.RunCaptured(R"(
		t = KIVOHttpTaskCurl.new()
		t:setCookieDst(")" + folder + R"(/cookies.txt")
		t:setCookieSrc(")" + folder + R"(/jar.txt")
		t:httpGet(url .. "/echo", nil, false, true)
	)");
	EXPECT_NE(output.find("jar.txt is inside a mounted archive, which is read-only; refused"), std::string::npos) << output;
	EXPECT_NE(Body("t").find("Cookie: from=archive\n"), std::string::npos) << Body("t");
	Run("t = nil; collectgarbage(); collectgarbage()");
	EXPECT_FALSE(std::filesystem::exists(folder + "/jar.txt"));
}

TEST_F(HttpTaskTest, TeardownWithTransfersInFlightLeavesNothingBehind) {
	Run(R"(
		for i = 1, 3 do
			local t = KIVOHttpTaskCurl.new()
			t:setCallback(function() error("no callback during teardown") end)
			t:setUrl(url .. "/stall")
			t:performAsync()
		end
		collectgarbage()
	)");
	KIVOUrlMgrCurl::Get()->PumpTransfers();
	EXPECT_EQ(KIVOUrlMgrCurl::Get()->GetTaskCount(), 3u);
	const std::string output = CapturedOutput([this] { mContext.Destroy(); });
	EXPECT_EQ(output.find("no callback during teardown"), std::string::npos) << output;
}
