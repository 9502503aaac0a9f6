/*
 * Gives a test a temporary folder that lives as long as one object, with a call to put files in
 * it.
 */
#ifndef KIVO_APP_FIXTURES_H
#define KIVO_APP_FIXTURES_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// A game folder of the test's own, removed with everything in it.
class GameFolder {
public:
	GameFolder() {
		// mkdtemp replaces the X's in place, so the pattern must be a writable array.
		char pattern[] = "/tmp/kivo-game-XXXXXX";
		mPath = mkdtemp(pattern);
	}
	~GameFolder() { (void)system(("rm -rf '" + mPath + "'").c_str()); }
	GameFolder(const GameFolder&) = delete;
	GameFolder& operator=(const GameFolder&) = delete;

	void Write(const std::string& name, const std::string& text) const {
		std::ofstream(mPath + "/" + name, std::ios::binary) << text;
	}
	const std::string& Path() const { return mPath; }

private:
	std::string mPath;
};

#endif
