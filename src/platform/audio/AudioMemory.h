#ifndef AUDIO_MEMORY_H
#define AUDIO_MEMORY_H

#include <cstddef>

// What the mixer holds of its own: decoded samples, stream rings, voices and
// copies of sounds opened from memory. Counted process-wide, as one kit
// serves every context.
class AudioMemory {
public:
	static void Add(size_t bytes);
	static void Remove(size_t bytes);
	static size_t Current();
	static size_t Peak();
};

#endif
