#ifndef SDL_MESSAGE_BOX_H
#define SDL_MESSAGE_BOX_H

#include <string>
#include <vector>

struct SDL_Window;

// A modal message box over a window, its buttons left to right in the
// order given. Main thread only; waits for the user, or for the run to end:
// a signal (through DismissAll), the parent window's close, its end by
// another client or its display's loss takes the box down. SDL shows a box
// in a process of its own; that process never outlives the game.
namespace SDLMessageBox {

enum : int {
	// closed without a button (the window's close box)
	CLOSED = -1,
	// the box could not be shown
	FAILED = -2,
	// taken down without an answer: the run ends. A close of the parent
	// window is queued for the loop as SDL_QUIT, as SDL would have queued it;
	// so is its end.
	DISMISSED = -3,
};

// The index of the chosen button, or one of the values above. Escape
// chooses escapeButton when it is one of the buttons.
int Show(SDL_Window* parent, const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons, int escapeButton);

// Async-signal-safe: the run ends, so the box shown now is dismissed or,
// with none shown, the next one (shown before the loop hears of the end).
// Boxes after that show again.
void DismissAll();

} // namespace SDLMessageBox

#endif
