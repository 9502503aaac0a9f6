#ifndef SDL_MESSAGE_BOX_H
#define SDL_MESSAGE_BOX_H

#include <string>
#include <vector>

struct SDL_Window;

// A modal message box over a window, its buttons left to right in the
// order given. Main thread only; waits for the user.
namespace SDLMessageBox {

enum : int {
	// closed without a button (the window's close box)
	CLOSED = -1,
	// the box could not be shown
	FAILED = -2,
};

// The index of the chosen button, or one of the values above. Escape
// chooses escapeButton when it is one of the buttons.
int Show(SDL_Window* parent, const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons, int escapeButton);

} // namespace SDLMessageBox

#endif
