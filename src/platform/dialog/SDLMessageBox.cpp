#include "platform/dialog/SDLMessageBox.h"

#include <SDL.h>

namespace SDLMessageBox {

int Show(SDL_Window* parent, const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons, int escapeButton) {
	std::vector<SDL_MessageBoxButtonData> data(buttons.size());
	for (size_t i = 0; i < buttons.size(); ++i) {
		data[i].flags = static_cast<int>(i) == escapeButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
		data[i].buttonid = static_cast<int>(i);
		data[i].text = buttons[i].c_str();
	}
	SDL_MessageBoxData box;
	SDL_zero(box);
	box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
	box.window = parent;
	box.title = title.c_str();
	box.message = message.c_str();
	box.numbuttons = static_cast<int>(data.size());
	box.buttons = data.data();
	int chosen = CLOSED;
	if (SDL_ShowMessageBox(&box, &chosen) != 0) return FAILED;
	return chosen >= 0 && chosen < static_cast<int>(buttons.size()) ? chosen : CLOSED;
}

} // namespace SDLMessageBox
