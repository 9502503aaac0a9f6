#ifndef ALLOCATION_COUNTER_H
#define ALLOCATION_COUNTER_H

#include <atomic>
#include <cstddef>

// The sanitizer runtime's allocator hooks: every malloc and operator new of
// the process passes them. Builds without the runtime lack them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
	void (*)(const volatile void*)) __attribute__((weak));

// Counts the process's allocations between Start and Stop.
class AllocationCounter {
public:
	static bool CanCount() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

	AllocationCounter() {
		static const bool installed = CanCount() && __sanitizer_install_malloc_and_free_hooks(&Count, &Ignore);
		mInstalled = installed;
	}

	bool IsInstalled() const { return mInstalled; }

	void Start() {
		sAllocations = 0;
		sCounting = true;
	}

	size_t Stop() {
		sCounting = false;
		return sAllocations;
	}

private:
	static void Count(const volatile void*, size_t) {
		if (sCounting) ++sAllocations;
	}
	static void Ignore(const volatile void*) {}

	static inline std::atomic<bool> sCounting {false};
	static inline std::atomic<size_t> sAllocations {0};
	bool mInstalled = false;
};

#endif
