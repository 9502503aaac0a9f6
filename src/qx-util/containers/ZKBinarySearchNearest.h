#ifndef ZK_BINARY_SEARCH_NEAREST_H
#define ZK_BINARY_SEARCH_NEAREST_H

#include <cstdint>

// Index of the element equal to key, or of the nearest one below it, in a
// buffer sorted ascending by T's operator< (the only comparison used).
// 0xFFFFFFFF when key lies outside [first, last]. total must be at least 1.
template <typename T>
uint32_t ZKBinarySearchNearest(const T* buffer, const T& key, uint32_t total) {
	if (key < buffer[0]) return 0xFFFFFFFF;
	uint32_t hi = total - 1;
	if (buffer[hi] < key) return 0xFFFFFFFF;

	uint32_t lo = 0;
	uint32_t span = total - 1;
	while (span > 1) {
		const uint32_t mid = lo + span / 2;
		if (!(buffer[mid] < key)) {
			if (!(key < buffer[mid])) return mid;
			hi = mid;
		} else {
			lo = mid;
		}
		span = hi - lo;
	}
	return (key < buffer[hi]) ? lo : hi;
}

#endif
