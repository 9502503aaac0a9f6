/*
 * Turns a result code into a fixed English text.
 */
#include "platform/audio/AudioResult.h"

// The texts are string literals: they last as long as the program, and the caller must not free
// them.
const char* AudioErrorString(int result) {
	switch (result) {
		case AUDIO_OK: return "No errors.";
		case AUDIO_ERR_FILE_BAD: return "Error loading file.";
		case AUDIO_ERR_FILE_COULDNOTSEEK: return "Couldn't perform seek operation.";
		case AUDIO_ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data.";
		case AUDIO_ERR_FILE_NOTFOUND: return "File not found.";
		case AUDIO_ERR_FORMAT: return "Unsupported file or audio format.";
		case AUDIO_ERR_INITIALIZED: return "The sound system was initialized already.";
		case AUDIO_ERR_INVALID_HANDLE: return "An invalid object handle was used.";
		case AUDIO_ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
		case AUDIO_ERR_MEMORY: return "Not enough memory or resources.";
		case AUDIO_ERR_UNINITIALIZED: return "The sound system was not initialized.";
		// The parameter is a plain int, so values outside the enum can arrive; 15, for one, lands
		// here, and the result is never null.
		default: return "Unknown error.";
	}
}
