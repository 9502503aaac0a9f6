// Linked into every test program: a test that starts a thread, in its own
// code or through the engine's or the standard library's, fails unless its
// suite carries the "threads" label (the suites after THREADS in its
// folder's kivo_test()), as the ThreadSanitizer build runs only those.
// Threads that other libraries start for themselves (GLib's, the GL
// driver's compiler pool) are theirs to answer for and not counted.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <string>

// "Suite|Suite|…", written by the build for each test program
extern const char* const kKivoThreadSuites;

namespace {

std::atomic<unsigned> gStarted{0};

// whether code at `address` lies in `object`'s file
bool SameObject(const void* address, const void* object) {
	Dl_info at, of;
	return dladdr(address, &at) && dladdr(object, &of) && at.dli_fbase == of.dli_fbase;
}

class ThreadLabelWatch : public testing::EmptyTestEventListener {
	unsigned mBefore = 0;

	void OnTestStart(const testing::TestInfo&) override { mBefore = gStarted.load(); }

	void OnTestEnd(const testing::TestInfo& test) override {
		const unsigned started = gStarted.load() - mBefore;
		const std::string suites = std::string("|") + kKivoThreadSuites + "|";
		if (started == 0 || suites.find(std::string("|") + test.test_suite_name() + "|") != std::string::npos) return;
		// still the test's own result: the failure is the test's
		ADD_FAILURE() << "this test started " << started << " thread(s), but its suite " << test.test_suite_name()
					  << " carries no \"threads\" label: list it after THREADS in its folder's kivo_test()";
	}
};

const bool gWatching = [] {
	testing::UnitTest::GetInstance()->listeners().Append(new ThreadLabelWatch);
	return true;
}();

} // namespace

// Counts the threads started by the test program's code (the engine is
// linked in), directly or through the standard library (std::thread,
// std::async, whose template code is the program's too), then starts it as
// the next definition (the sanitizer's, then the C library's). A thread is
// told by what it runs, not by a backtrace: the GL driver has no frame
// pointers, and the sanitizers' unwinder walked through it to the program.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
	using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
	static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
	// std::terminate's own definition, not the program's stand-in for its address
	static const void* const standardLibrary = dlsym(RTLD_NEXT, "_ZSt9terminatev");
	const void* program = reinterpret_cast<const void*>(&SameObject);
	const void* routine = reinterpret_cast<const void*>(start);
	bool ours = SameObject(routine, program);
	if (!ours && argument && standardLibrary && SameObject(routine, standardLibrary)) {
		// std::thread runs its state object, whose class (and so its table
		// of virtual functions) the program's template code made
		ours = SameObject(*static_cast<void* const*>(argument), program);
	}
	if (ours) gStarted.fetch_add(1);
	return next(thread, attributes, start, argument);
}
