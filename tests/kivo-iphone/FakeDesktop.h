#ifndef FAKE_DESKTOP_H
#define FAKE_DESKTOP_H

#include <string>

// A desktop of the test's own: a display name and, first on PATH, an
// `xdg-open` that only appends its arguments, one line each, to a file,
// and notes the signals it found blocked and ignored.
class FakeDesktop {
public:
	FakeDesktop();
	~FakeDesktop();
	FakeDesktop(const FakeDesktop&) = delete;
	FakeDesktop& operator=(const FakeDesktop&) = delete;

	// every opener started so far has ended; the lines they wrote, sorted
	std::string Opened() const;
	// the last opener's /proc status lines SigBlk and SigIgn
	std::string Signals() const;

private:
	std::string mFolder;
};

#endif
