/*
 * Puts a recording shell script in place of the real URL opener and reads back what it wrote.
 * Construction changes PATH and DISPLAY for the whole process, so an instance must exist before
 * the code under test starts an opener. Both readers and the destructor first wait for the openers
 * to end.
 */
#include "FakeDesktop.h"

#include "qx-util/system/QXChildProcesses.h"

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/stat.h>

FakeDesktop::FakeDesktop() {
	char pattern[] = "/tmp/kivo-desktop-XXXXXX";
	mFolder = mkdtemp(pattern);
	const std::string opener = mFolder + "/xdg-open";
	// The stream is a temporary, closed at the end of this statement, so the script is complete
	// before it is made executable.
	std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << mFolder
						  << "/opened'\ngrep -E '^Sig(Blk|Ign)' /proc/$$/status > '" << mFolder << "/signals'\n";
	chmod(opener.c_str(), 0755);
	const char* path = getenv("PATH");
	setenv("PATH", (mFolder + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
	setenv("DISPLAY", ":kivo-test", 1);
}

FakeDesktop::~FakeDesktop() {
	QXChildProcesses::WaitForLeftToRun();
	(void)system(("rm -rf '" + mFolder + "'").c_str());
}

std::string FakeDesktop::Signals() const {
	QXChildProcesses::WaitForLeftToRun();
	std::ifstream file(mFolder + "/signals");
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// With no opener run there is no file, and the result is empty text.
std::string FakeDesktop::Opened() const {
	QXChildProcesses::WaitForLeftToRun();
	// openers run side by side: their lines come in any order
	std::ifstream file(mFolder + "/opened");
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);) lines.push_back(line);
	std::sort(lines.begin(), lines.end());
	std::string text;
	for (const std::string& line : lines) text += line + "\n";
	return text;
}
