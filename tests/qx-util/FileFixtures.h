#ifndef FILE_FIXTURES_H
#define FILE_FIXTURES_H

#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A scratch directory under /tmp, removed with everything in it.
class TempDir {
public:
	TempDir() {
		char pattern[] = "/tmp/kivo-files-XXXXXX";
		if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
		mPath = std::string(pattern) + "/";
	}
	~TempDir() {
		std::error_code ignored;
		std::filesystem::remove_all(mPath, ignored);
	}
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& Path() const { return mPath; } // ends with '/'

	// Writes a host file below the directory, making the folders it needs.
	std::string Write(const std::string& name, const std::string& bytes) const {
		const std::string path = mPath + name;
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream out(path, std::ios::binary);
		out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return path;
	}

private:
	std::string mPath;
};

inline bool HostExists(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// A counter of this process's file reads and writes in /proc/self/io, by
// its name there ("rchar:" bytes read, "syscr:" read calls); 0 when absent.
inline uint64_t ProcessIoCounter(const std::string& name) {
	std::ifstream io("/proc/self/io");
	std::string key;
	uint64_t value = 0;
	while (io >> key >> value) {
		if (key == name) return value;
	}
	return 0;
}

inline std::string ReadHostFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

// A zip archive made by python's zipfile from (name, bytes) pairs written as
// a Python literal.
inline void MakeZipArchive(const std::string& path, const std::string& entries) {
	const std::string command = "python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
		"[z.writestr(n, d) for n, d in " + entries + "]; z.close()\" '" + path + "'";
	ASSERT_EQ(system(command.c_str()), 0) << command;
}

// Starts the qx_ functions for one test beside a scratch directory, and puts
// the host's working directory back afterwards.
class QxTest : public testing::Test {
protected:
	void SetUp() override {
		char hostFolder[4096];
		ASSERT_NE(getcwd(hostFolder, sizeof(hostFolder)), nullptr);
		mHostFolder = hostFolder;
		qx_startup();
	}

	void TearDown() override {
		qx_shutdown();
		EXPECT_EQ(chdir(mHostFolder.c_str()), 0);
	}

	TempDir mDir;

private:
	std::string mHostFolder;
};

// The scratch directory becomes the working directory; host files are made
// and read directly.
class FileTest : public QxTest {
protected:
	void SetUp() override {
		QxTest::SetUp();
		ASSERT_EQ(qx_chdir(mRoot.c_str()), 0);
	}

	std::string Host(const std::string& relative) const { return mRoot + "/" + relative; }

	void MakeFile(const std::string& relative, const std::string& bytes) const {
		std::ofstream(Host(relative), std::ios::binary) << bytes;
	}

	void MakeFolder(const std::string& relative) const { mkdir(Host(relative).c_str(), 0755); }

	bool Exists(const std::string& relative) const { return HostExists(Host(relative)); }

	std::string ReadFile(const std::string& relative) const { return ReadHostFile(Host(relative)); }

	void MakeZip(const std::string& relative, const std::string& entries) const { MakeZipArchive(Host(relative), entries); }

	// the scratch directory without its closing '/'
	const std::string mRoot = mDir.Path().substr(0, mDir.Path().size() - 1);
};

#endif
