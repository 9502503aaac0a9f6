#ifndef ALLOCATION_COUNTER_H
#define ALLOCATION_COUNTER_H

#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer runtime's allocator hooks: every malloc and operator new of
// the process passes them. Builds without the runtime lack them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
	void (*)(const volatile void*)) __attribute__((weak));

// Counts the process's allocations between Start and Stop. What the GL
// driver allocates inside a call is its own business: after SkipDriver, an
// allocation with a driver frame on its stack is not counted.
class AllocationCounter {
public:
	static bool CanCount() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

	AllocationCounter() {
		static const bool installed = CanCount() && __sanitizer_install_malloc_and_free_hooks(&Count, &Ignore);
		mInstalled = installed;
	}

	bool IsInstalled() const { return mInstalled; }

	// Notes the loaded driver's code; false when no driver is loaded.
	bool SkipDriver() {
		sDriverRanges = 0;
		dl_iterate_phdr(NoteDriverCode, nullptr);
		// the unwinder loads on its first use, which allocates
		CalledFromDriver();
		sSkipDriver = sDriverRanges > 0;
		return sSkipDriver;
	}

	void Start() {
		sAllocations = 0;
		sCounting = true;
	}

	size_t Stop() {
		sCounting = false;
		return sAllocations;
	}

private:
	struct CodeRange {
		uintptr_t mBegin;
		uintptr_t mEnd;
	};

	static int NoteDriverCode(dl_phdr_info* info, size_t, void*) {
		if (!info->dlpi_name || !strstr(info->dlpi_name, "_dri.so")) return 0;
		for (int i = 0; i < info->dlpi_phnum && sDriverRanges < kMaxRanges; ++i) {
			const ElfW(Phdr)& header = info->dlpi_phdr[i];
			if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
			const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
			sDriverCode[sDriverRanges++] = CodeRange {begin, begin + header.p_memsz};
		}
		return 0;
	}

	static bool CalledFromDriver() {
		void* frames[64];
		const int depth = backtrace(frames, 64);
		for (int i = 0; i < depth; ++i) {
			const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
			for (size_t k = 0; k < sDriverRanges; ++k) {
				if (pc >= sDriverCode[k].mBegin && pc < sDriverCode[k].mEnd) return true;
			}
		}
		return false;
	}

	static void Count(const volatile void*, size_t) {
		if (!sCounting || tInHook) return;
		tInHook = true;
		if (!sSkipDriver || !CalledFromDriver()) ++sAllocations;
		tInHook = false;
	}
	static void Ignore(const volatile void*) {}

	static constexpr size_t kMaxRanges = 16;
	static inline CodeRange sDriverCode[kMaxRanges] = {};
	static inline size_t sDriverRanges = 0;
	static inline bool sSkipDriver = false;
	static inline thread_local bool tInHook = false;
	static inline std::atomic<bool> sCounting {false};
	static inline std::atomic<size_t> sAllocations {0};
	bool mInstalled = false;
};

#endif
