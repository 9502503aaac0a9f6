/*
 * Runs Lua scripts against the app service and checks their globals, the log, the folders made on
 * disk and the opener's record. Each fixture test gets a fresh home folder, named in the XDG
 * variables before the service is handed its application. The mail tests add a FakeDesktop, which
 * has to be built before the script sends. The address choice is tested apart from the fixture, on
 * hand-made interface lists.
 */
#include "kivo-iphone/KIVOAppIOS.h"

#include "FakeDesktop.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-iphone/AKUIos.h"
#include "qx-util/system/QXChildProcesses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

namespace {

// The service of a game whose folders live under a data home of the test's own.
class KIVOAppIOSTest : public ::testing::Test {
protected:
	// The Lua context is a member, so it already exists when the type is registered here. The
	// service is given a pointer to mApplication, which is declared before mContext and therefore
	// destroyed after it.
	void SetUp() override {
		char pattern[] = "/tmp/kivo-app-XXXXXX";
		mHome = mkdtemp(pattern);
		setenv("XDG_DATA_HOME", (mHome + "/data").c_str(), 1);
		setenv("XDG_CACHE_HOME", (mHome + "/cache").c_str(), 1);
		mApplication.resourceDirectory = "/games/racer";
		KIVOAppIOS::Affirm()->SetApplication(&mApplication);
		KIVOAppIOS::RegisterLuaType();
	}
	void TearDown() override { (void)system(("rm -rf '" + mHome + "'").c_str()); }

	// Numbers count as strings for lua_isstring, so a numeric global comes back as its text: the
	// orientation 1 reads as "1". Values that are neither give "(none)", which a test can tell
	// from an empty string.
	std::string Global(const char* name) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, name);
		return lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)";
	}

	std::string mHome;
	AKUIosApplication mApplication;
	KIVOTestContext mContext;
};

bool IsFolder(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The second call passes the bare number 14 and meets a folder that already exists; it must give
// the same path. A missing or unknown domain must give empty text and not nil, since nil would
// make the concatenation raise an error; two empty texts leave just "|".
TEST_F(KIVOAppIOSTest, DomainFoldersAreMadeOnceAndUnknownDomainsAreEmpty) {
	const std::string support = mHome + "/data/kivo/racer-c88bbce3/Application Support";
	ASSERT_EQ(mContext.Run(R"(
		support = KIVOAppIOS.getDirectoryInDomain(KIVOAppIOS.DOMAIN_APP_SUPPORT)
		again = KIVOAppIOS.getDirectoryInDomain(14)
		documents = KIVOAppIOS.getDirectoryInDomain(KIVOAppIOS.DOMAIN_DOCUMENTS)
		caches = KIVOAppIOS.getDirectoryInDomain(KIVOAppIOS.DOMAIN_CACHES)
		none = KIVOAppIOS.getDirectoryInDomain() .. "|" .. KIVOAppIOS.getDirectoryInDomain(5)
	)"), 0);
	EXPECT_EQ(Global("support"), support);
	EXPECT_EQ(Global("again"), support);
	EXPECT_TRUE(IsFolder(support));
	EXPECT_EQ(Global("documents"), mHome + "/data/kivo/racer-c88bbce3/Documents");
	EXPECT_TRUE(IsFolder(Global("documents")));
	EXPECT_EQ(Global("caches"), mHome + "/cache/kivo/racer-c88bbce3");
	EXPECT_EQ(Global("none"), "|");
}

TEST_F(KIVOAppIOSTest, AFileWhereTheFolderBelongsGivesNothingAndIsLogged) {
	// A plain file takes the place of the Documents folder, with its parent folders made normally,
	// so the failure comes from that last path part. The script still ends normally and receives
	// empty text.
	ASSERT_EQ(system(("mkdir -p '" + mHome + "/data/kivo/racer-c88bbce3' && touch '" + mHome +
		"/data/kivo/racer-c88bbce3/Documents'").c_str()), 0);
	const std::string log = mContext.RunCaptured("documents = KIVOAppIOS.getDirectoryInDomain(9)");
	EXPECT_EQ(Global("documents"), "");
	EXPECT_NE(log.find("Error creating directory " + mHome + "/data/kivo/racer-c88bbce3/Documents: Not a directory"),
		std::string::npos) << log;
}

TEST_F(KIVOAppIOSTest, ListenersOnlyForTheThreeEvents) {
	// Registering for 7, which is none of the events, must not raise an error, or Run would not
	// return 0. The session then ends twice, once with the listener and once after nil has removed
	// it, so "end " must appear exactly once.
	ASSERT_EQ(mContext.Run(R"(
		heard = ""
		KIVOAppIOS.setListener(7, function() heard = heard .. "seven " end)
		KIVOAppIOS.setListener(KIVOAppIOS.SESSION_END, function() heard = heard .. "end " end)
	)"), 0);
	auto endSession = [] {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		KIVOAppIOS::Get()->CallListener(KIVOAppIOS::SESSION_END, state, 0);
	};
	endSession();
	ASSERT_EQ(mContext.Run("KIVOAppIOS.setListener(KIVOAppIOS.SESSION_END, nil)"), 0);
	endSession();
	EXPECT_EQ(Global("heard"), "end ");
}

TEST_F(KIVOAppIOSTest, TimeOrientationAndNoCamera) {
	const std::string log = mContext.RunCaptured(R"(
		time = KIVOAppIOS.getUTCTime()
		orientation = KIVOAppIOS.getInterfaceOrientation()
		KIVOAppIOS.takeCamera(function() called = true end, 1)
	)");
	// The five seconds allow for the time between the script's reading of the clock and this one.
	EXPECT_NEAR(std::stod(Global("time")), static_cast<double>(::time(nullptr)), 5.0);
	EXPECT_EQ(Global("orientation"), "1");
	EXPECT_EQ(Global("called"), "(none)");
	EXPECT_NE(log.find("no camera or photo library"), std::string::npos) << log;
}

TEST_F(KIVOAppIOSTest, MailGoesToTheDesktopAsAnEscapedMailtoURL) {
	FakeDesktop desktop;
	ASSERT_EQ(mContext.Run(R"(KIVOAppIOS.sendMail("a.b+c@example.org", "Hi & bye", "line 1\nline 2 = ok?"))"), 0);
	// The \n in the script is Lua's own escape inside a raw C++ string, so the body holds a real
	// line break and becomes %0A. In the address the + is escaped to %2B while the @ stays.
	EXPECT_EQ(desktop.Opened(), "mailto:a.b%2Bc@example.org?subject=Hi%20%26%20bye&body=line%201%0Aline%202%20%3D%20ok%3F\n");
}

// The desktop's opener starts as a shell would start it: SIGPIPE, which
// the run ignores in its ending, at its default, and nothing blocked.
TEST_F(KIVOAppIOSTest, TheDesktopOpenerStartsWithTheSignalsAShellGives) {
	FakeDesktop desktop;
	// The signals are recorded before the test ignores SIGPIPE and blocks SIGUSR1. In the other
	// order the test's own changes would count as the starting state.
	QXChildProcesses::RecordStartingSignals();
	struct sigaction ignore = {};
	struct sigaction previous;
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGPIPE, &ignore, &previous);
	sigset_t blocked;
	sigset_t mask;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR1);
	pthread_sigmask(SIG_BLOCK, &blocked, &mask);
	ASSERT_EQ(mContext.Run(R"(KIVOAppIOS.sendMail("a@example.org", "", ""))"), 0);
	// Signals() waits for the opener to end, so the old mask and the old SIGPIPE action are put
	// back only after it has started and written its lines.
	const std::string signals = desktop.Signals();
	pthread_sigmask(SIG_SETMASK, &mask, nullptr);
	sigaction(SIGPIPE, &previous, nullptr);
	unsigned long long blockedBits = 1;
	unsigned long long ignoredBits = 1;
	ASSERT_EQ(sscanf(signals.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blockedBits, &ignoredBits), 2) << signals;
	// The kernel shows signal n as bit n - 1 of a hexadecimal mask. These 31 bits cover signals 1
	// to 31 and leave the real-time signals out; SIGPIPE, number 13 on Linux, is bit 12, or
	// 0x1000, in the next check.
	EXPECT_EQ(blockedBits & 0x7fffffffULL, 0u) << signals;
	EXPECT_EQ(ignoredBits & (1ULL << (SIGPIPE - 1)), 0u) << signals;
}

TEST(KIVOAppIOSAddress, TheDefaultInterfaceBeforeMobileBroadbandAndNeverIPv6) {
	using Address = SystemInfo::InterfaceAddress;
	const Address loopback{"lo", false, "127.0.0.1"};
	const Address wired{"eth0", false, "192.168.1.20"};
	const Address wiredV6{"eth0", true, "fe80::1"};
	const Address mobile{"wwan0", false, "10.64.1.2"};
	const Address laterWired{"eth0", false, "192.168.1.21"};
	const struct {
		const char* what;
		std::vector<Address> addresses;
		bool listed;
		const char* defaultInterface;
		const char* address;
	} cases[] = {
		{"default route's interface", {loopback, wired, mobile}, true, "eth0", "192.168.1.20"},
		{"a later entry of the same name wins", {wired, laterWired}, true, "eth0", "192.168.1.21"},
		{"mobile only", {loopback, mobile}, true, "wwan0", "10.64.1.2"},
		{"mobile while another default has no address", {mobile}, true, "eth0", "10.64.1.2"},
		{"IPv6 only", {wiredV6}, true, "eth0", "0.0.0.0"},
		{"IPv6 after IPv4 keeps the IPv4 text", {wired, wiredV6}, true, "eth0", "192.168.1.20"},
		{"no route", {loopback, wired}, true, "", "0.0.0.0"},
		{"no list", {}, false, "eth0", "0.0.0.0"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(KIVOAppIOS::IPAddressOf(c.addresses, c.listed, c.defaultInterface), c.address) << c.what;
	}
}

// The address's text, and the list it is picked from, are made before the
// push that can raise a Lua error (memory running out): nothing is left.
TEST_F(KIVOAppIOSTest, GetIPAddressLeavesNothingWhenItsPushFails) {
	int failures = 0;
	CapturedOutput([&] { failures = RefuseEachAllocation("address = KIVOAppIOS.getIPAddress()"); });
	// Zero failures would mean that no allocation was refused and the test had proved nothing. The
	// next check shows that the script also got through to its assignment.
	EXPECT_GT(failures, 0);
	EXPECT_NE(Global("address"), "(none)");
}
