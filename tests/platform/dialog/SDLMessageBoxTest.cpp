#include "platform/dialog/SDLMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A dismissal (a signal's, as the run ends) takes down the box up then or,
// with none up, the next one; boxes after it show again. Here no display
// is there to show one, so showing it fails.
TEST(SDLMessageBox, ADismissalTakesOneBoxAndLaterOnesShowAgain) {
	setenv("DISPLAY", "", 1);
	unsetenv("WAYLAND_DISPLAY");
	const std::vector<std::string> buttons = {"OK"};
	SDLMessageBox::DismissAll();
	EXPECT_EQ(SDLMessageBox::Show(nullptr, "Keep?", "Keep the level?", buttons, 0), SDLMessageBox::DISMISSED);
	EXPECT_EQ(SDLMessageBox::Show(nullptr, "Keep?", "Keep the level?", buttons, 0), SDLMessageBox::FAILED);
	EXPECT_EQ(SDLMessageBox::Show(nullptr, "Keep?", "Keep the level?", buttons, 0), SDLMessageBox::FAILED);
}
