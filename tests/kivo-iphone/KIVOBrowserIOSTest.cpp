/*
 * Checks which URLs the browser service accepts and the exact text that reaches the desktop's
 * opener. Scripts run in the context, and the FakeDesktop gives back the opened URLs as sorted
 * lines. Refused URLs show up as a false result, a log line and the absence of an opened line.
 */
#include "kivo-iphone/KIVOBrowserIOS.h"

#include "FakeDesktop.h"
#include "kivo-core/KIVOTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class KIVOBrowserIOSTest : public ::testing::Test {
protected:
	void SetUp() override { KIVOBrowserIOS::RegisterLuaType(); }

	// what the script returns, as text
	std::string Result(const std::string& expression) {
		// The conversion with tostring keeps nil and false apart, which the empty URL's row
		// depends on, and makes sure that the global read below is a string.
		EXPECT_EQ(mContext.Run("result = tostring(" + expression + ")"), 0);
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, "result");
		return lua_tostring(state, -1);
	}

	// Declared before the context, so PATH and DISPLAY are set before the context is made and the
	// folder outlives it.
	FakeDesktop mDesktop;
	KIVOTestContext mContext;
};

} // namespace

TEST_F(KIVOBrowserIOSTest, CanOpenOnlyWebAndMailURLs) {
	const struct {
		const char* url;
		const char* answer;
	} cases[] = {
		{"", "nil"},
		{"https://example.org/a b", "true"},
		{"http://example.org/?q=1", "true"},
		{"mailto:someone@example.org", "true"},
		{"file:///etc/passwd", "false"},
		{"javascript:x", "false"},
		{"ftp://h", "false"},
		{"example.org", "false"},
	};
	for (const auto& c : cases) {
		// The URL is pasted into a single-quoted Lua string, so a row must hold no quote or
		// backslash.
		EXPECT_EQ(Result(std::string("KIVOBrowserIOS.canOpenURL('") + c.url + "')"), c.answer) << c.url;
	}
	// The same web address that gave true above gives false once there is no display. The next
	// FakeDesktop sets the variable again.
	unsetenv("DISPLAY");
	EXPECT_EQ(Result("KIVOBrowserIOS.canOpenURL('https://example.org')"), "false");
	EXPECT_EQ(mDesktop.Opened(), "");
}

TEST_F(KIVOBrowserIOSTest, OpensEscapedURLsThroughTheDesktopAndRefusesOtherSchemes) {
	const std::string log = mContext.RunCaptured(R"(
		KIVOBrowserIOS.openURL("https://example.org/a b?x=é")
		KIVOBrowserIOS.openURL("")
		for _, url in ipairs { "file:///etc/passwd", "javascript:x", "ftp://h" } do
			assert(KIVOBrowserIOS.openURL(url) == false, url)
		end
		KIVOBrowserIOS.openURLWithParams("file:///etc/passwd", { a = "b" })
		-- one argument, never read by a shell
		KIVOBrowserIOS.openURL("https://x/$(id);ls")
	)");
	// Exactly two lines may appear, so neither the empty URL nor a refused one reached the opener.
	// The é is two bytes in UTF-8 and becomes %C3%A9, while $(id);ls arrives as written.
	EXPECT_EQ(mDesktop.Opened(), "https://example.org/a%20b?x=%C3%A9\nhttps://x/$(id);ls\n");
	EXPECT_NE(log.find("refused to open 'file:///etc/passwd'"), std::string::npos) << log;
	EXPECT_NE(log.find("refused to open 'javascript:x'"), std::string::npos) << log;
}

TEST_F(KIVOBrowserIOSTest, ParametersJoinTheQueryWithTheirValuesEscaped) {
	ASSERT_EQ(mContext.Run(R"(
		KIVOBrowserIOS.openURLWithParams("https://h/p?a=1", { q = "x y" })
		KIVOBrowserIOS.openURLWithParams("https://h/p", { q = "a&b" })
		KIVOBrowserIOS.openURLWithParams("https://h/p", {})
		KIVOBrowserIOS.openURLWithParams("https://h/p?a=1")
		KIVOBrowserIOS.openURLWithParams("https://h/p", { n = 2, flag = true, t = {} })
		KIVOBrowserIOS.openURLWithParams("https://h/p", { v = "!*'();:@&=+$,/?%#[]" })
		KIVOBrowserIOS.openURLWithParams(42, { a = "b" })
	)"), 0);
	// Seven calls give six lines, as the number 42 is no URL. A ? or, after an existing query, an
	// & is added even without parameters. From { n = 2, flag = true, t = {} } only n survives; Lua
	// gives no fixed order for table keys, so no row leaves two parameters in one URL.
	EXPECT_EQ(mDesktop.Opened(),
		"https://h/p?\n"
		"https://h/p?a=1&\n"
		"https://h/p?a=1&q=x%20y\n"
		"https://h/p?n=2\n"
		"https://h/p?q=a%26b\n"
		"https://h/p?v=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D\n");
}
