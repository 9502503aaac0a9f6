#ifndef AUDIO_RESULT_H
#define AUDIO_RESULT_H

// Result codes of the audio kit. The file codes keep the numbers the sound
// classes were written against; 0 is success.
enum AudioResult : int {
	AUDIO_OK = 0,
	AUDIO_ERR_FILE_BAD = 13,
	AUDIO_ERR_FILE_COULDNOTSEEK = 14,
	AUDIO_ERR_FILE_EOF = 16,
	AUDIO_ERR_FILE_NOTFOUND = 18,
	AUDIO_ERR_FORMAT = 19,
	AUDIO_ERR_INITIALIZED = 32,
	AUDIO_ERR_INVALID_HANDLE = 36,
	AUDIO_ERR_INVALID_PARAM = 37,
	AUDIO_ERR_MEMORY = 43,
	AUDIO_ERR_UNINITIALIZED = 72,
};

// The text for a code; "Unknown error." for a code the kit never answers.
const char* AudioErrorString(int result);

#endif
