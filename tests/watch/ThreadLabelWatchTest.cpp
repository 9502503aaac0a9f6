#include "kivo-sim/SmallStack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Run only by the test below: a thread started through a header, where no
// reading of the test files sees it, in a suite without the label.
TEST(ThreadLabelWatch, DISABLED_StartsAThread) {
	EXPECT_TRUE(RunOnSmallStack([] {}));
}

// The ThreadSanitizer build runs only the labelled suites: a test that
// starts a thread without the label fails, however the thread was started.
TEST(ThreadLabelWatch, AnUnlabelledTestThatStartsAThreadFails) {
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
	const std::string command = std::string("'") + self +
		"' --gtest_filter=ThreadLabelWatch.DISABLED_StartsAThread --gtest_also_run_disabled_tests 2>&1";
	FILE* run = popen(command.c_str(), "r");
	ASSERT_NE(run, nullptr);
	std::string output;
	char block[4096];
	size_t got = 0;
	while ((got = fread(block, 1, sizeof(block), run)) > 0) output.append(block, got);
	const int status = pclose(run);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
	EXPECT_NE(output.find("this test started 1 thread(s), but its suite ThreadLabelWatch carries no \"threads\" label"),
		std::string::npos) << output;
	EXPECT_NE(output.find("[  FAILED  ] ThreadLabelWatch.DISABLED_StartsAThread"), std::string::npos) << output;
}
