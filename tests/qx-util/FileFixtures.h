#ifndef FILE_FIXTURES_H
#define FILE_FIXTURES_H

#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Starts the qx_ functions in a fresh host folder of its own, which becomes
// the working directory; host files are made and read directly.
class FileTest : public testing::Test {
protected:
	void SetUp() override {
		char folder[] = "/tmp/kivo-files-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		mRoot = folder;
		char hostFolder[4096];
		ASSERT_NE(getcwd(hostFolder, sizeof(hostFolder)), nullptr);
		mHostFolder = hostFolder;
		qx_startup();
		ASSERT_EQ(qx_chdir(mRoot.c_str()), 0);
	}

	void TearDown() override {
		qx_shutdown();
		EXPECT_EQ(chdir(mHostFolder.c_str()), 0);
		const std::string command = "rm -rf '" + mRoot + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	std::string Host(const std::string& relative) const { return mRoot + "/" + relative; }

	void MakeFile(const std::string& relative, const std::string& bytes) const {
		std::ofstream(Host(relative), std::ios::binary) << bytes;
	}

	void MakeFolder(const std::string& relative) const { mkdir(Host(relative).c_str(), 0755); }

	bool Exists(const std::string& relative) const { return access(Host(relative).c_str(), F_OK) == 0; }

	std::string ReadFile(const std::string& relative) const {
		std::ifstream file(Host(relative), std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	}

	// a zip archive made by python's zipfile from (name, bytes) pairs written as a Python literal
	void MakeZip(const std::string& relative, const std::string& entries) const {
		const std::string command = "python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
			"[z.writestr(n, d) for n, d in " + entries + "]; z.close()\" '" + Host(relative) + "'";
		ASSERT_EQ(system(command.c_str()), 0) << command;
	}

	std::string mRoot;
	std::string mHostFolder;
};

#endif
