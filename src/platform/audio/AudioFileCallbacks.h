#ifndef AUDIO_FILE_CALLBACKS_H
#define AUDIO_FILE_CALLBACKS_H

#include <cstdint>

// How the kit opens named sound files: every byte it reads of a file comes
// through these, from the main thread while a sound loads and from the
// stream thread while a streamed sound plays. Each returns an AudioResult.
struct AudioFileCallbacks {
	// the file's size in bytes and a handle for the other three
	int (*open)(const char* name, uint32_t* size, void** handle) = nullptr;
	int (*close)(void* handle) = nullptr;
	// AUDIO_ERR_FILE_EOF only when no byte came
	int (*read)(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) = nullptr;
	// to a position counted from the start
	int (*seek)(void* handle, uint32_t position) = nullptr;
};

#endif
