/*
 * Checks how JSON envelopes become script text, which allocator dumped JSON text goes back to, and
 * how a web view shares its place with a tool bar. The escaping test runs a table of pairs. The
 * allocator test swaps jansson's global functions for a shifted pair and must put the old pair
 * back before it ends.
 */
#include "platform/webview/WebViewBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(WebViewBridge, EnvelopesAreEscapedForASingleQuotedScriptString) {
	const struct {
		const char* json;
		const char* escaped;
	} cases[] = {
		{R"({"data":"plain"})", R"({\"data\":\"plain\"})"},
		// JSON's own escapes keep their backslash, doubled first
		{R"({"data":"a\"b\\c\nd"})", R"({\"data\":\"a\\\"b\\\\c\\nd\"})"},
		{"{'x'}", R"({\'x\'})"},
		{"a\nb\rc\fd", R"(a\nb\rc\fd)"},
		// the line and paragraph separators end a script line
		{"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", R"(a\u2028b\u2029c)"},
		// other three-byte characters stay as they are
		{"\xE2\x80\xA7\xE2\x82\xAC", "\xE2\x80\xA7\xE2\x82\xAC"},
		{"", ""},
	};
	for (const auto& test : cases) EXPECT_EQ(WebViewBridge::EscapeForScript(test.json), test.escaped) << test.json;
}

namespace {

// An allocator whose blocks malloc never handed out, as the engine's pool's are.
void* OffsetAllocate(size_t size) {
	char* block = static_cast<char*>(malloc(size + 16));
	// A plain free() of this shifted pointer would be invalid; OffsetFree steps back the same 16
	// bytes first.
	return block ? block + 16 : nullptr;
}

void OffsetFree(void* block) {
	if (block) free(static_cast<char*>(block) - 16);
}

} // namespace

TEST(WebViewBridge, JsonTextGoesBackToTheAllocatorJanssonTookItFrom) {
	json_malloc_t allocate = nullptr;
	json_free_t release = nullptr;
	json_get_alloc_funcs(&allocate, &release);
	json_set_alloc_funcs(OffsetAllocate, OffsetFree);
	json_t* value = json_pack("{s:[i,s]}", "a", 1, "b");
	EXPECT_EQ(WebViewBridge::DumpJSON(value), R"({"a":[1,"b"]})");
	EXPECT_EQ(WebViewBridge::DumpJSON(nullptr), "null");
	// Freed while OffsetFree is still installed: after the switch back, the old release function
	// would get a shifted pointer.
	json_decref(value);
	json_set_alloc_funcs(allocate, release);
}

TEST(WebViewWindow, TheToolBarTakesTheTop44PointsOfThePlace) {
	WebViewFrame place;
	place.x = 10;
	place.y = 20;
	place.width = 300;
	place.height = 200;
	WebViewFrame web;
	WebViewFrame bar;
	WebViewWindow::PlaceFrames(place, false, web, bar);
	EXPECT_EQ((std::vector<int> {web.x, web.y, web.width, web.height}), (std::vector<int> {10, 20, 300, 200}));
	EXPECT_EQ(bar.height, 0);
	WebViewWindow::PlaceFrames(place, true, web, bar);
	// The bar's 44 comes off the top: y is 20 + 44 = 64 and height 200 - 44 = 156, so the web
	// frame still ends at 220.
	EXPECT_EQ((std::vector<int> {web.x, web.y, web.width, web.height}), (std::vector<int> {10, 64, 300, 156}));
	EXPECT_EQ((std::vector<int> {bar.x, bar.y, bar.width, bar.height}), (std::vector<int> {10, 20, 300, 44}));
}
