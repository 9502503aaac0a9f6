/*
 * Checks the file helpers against a real folder tree: existence tests, path texts, directory
 * walks, deletion and copying. Each test builds its tree through the fixture, calls a helper with
 * paths relative to the working directory, and inspects the result on disk. The working directory
 * is shared state that the helpers may change on the way, so several tests confirm that it is back
 * at the root afterwards. Links, folders that cannot be entered and mounted archives get their own
 * cases, because a wrong step there would touch files outside the tree.
 */
#include "qx-util/FileFixtures.h"

#include "qx-util/files/QXDirectoryIterator.h"
#include "qx-util/files/QXFileTools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FileTools : public FileTest {
protected:
	// Root enters any folder, so a case about a folder that cannot be entered
	// runs in a child without that power. The folder "locked" holds
	// inside.txt beside the file "here.txt"; the check runs while it is locked.
	template <typename CHECK>
	void ExpectWithLockedFolder(CHECK check) {
		// The child below gives up root and still has to create its files here, so the folder must
		// be writable for everyone.
		chmod(mRoot.c_str(), 0777);
		// The check runs in a forked child, so the dropped user id does not affect later tests.
		// The group is dropped first because that is no longer permitted once the user id is gone.
		// Mode 0600 lacks the execute bit needed to enter a folder; 0755 restores it so that
		// inside.txt can be looked up again. Exit code 1 means a check failed, 2 that the ids
		// could not be changed.
		EXPECT_EXIT({
			if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) exit(2);
			MakeFolder("locked");
			MakeFile("locked/inside.txt", "i");
			MakeFile("here.txt", "h");
			chmod(Host("locked").c_str(), 0600);
			bool sound = check();
			sound = sound && QXFileTools::GetWorkingDirectory() == mRoot + "/";
			chmod(Host("locked").c_str(), 0755);
			sound = sound && Exists("locked/inside.txt");
			exit(sound ? 0 : 1);
		}, testing::ExitedWithCode(0), "");
	}
};

namespace {

// Open takes no path, so this walks the current working directory. GetEntryName must agree with
// each name returned and become null once the walk is over.
std::set<std::string> Walk(bool directories) {
	std::set<std::string> names;
	QXDirectoryIterator iterator;
	iterator.Open();
	while (const char* name = directories ? iterator.AdvanceToDirectory() : iterator.AdvanceToFile()) {
		EXPECT_STREQ(iterator.GetEntryName(), name);
		names.insert(name);
	}
	EXPECT_EQ(iterator.GetEntryName(), nullptr);
	return names;
}

} // namespace

TEST_F(FileTools, ExistenceTestsTellFilesFromFolders) {
	MakeFile("file.txt", "x");
	MakeFolder("folder");
	EXPECT_TRUE(QXFileTools::CheckFileExists("file.txt"));
	EXPECT_FALSE(QXFileTools::CheckFileExists("folder"));
	EXPECT_TRUE(QXFileTools::CheckPathExists("folder"));
	EXPECT_TRUE(QXFileTools::CheckPathExists("folder/"));
	EXPECT_FALSE(QXFileTools::CheckPathExists("file.txt"));
	EXPECT_FALSE(QXFileTools::CheckFileExists("nothing"));
}

TEST_F(FileTools, DeleteFileAndRename) {
	MakeFile("file.txt", "x");
	MakeFolder("folder");
	EXPECT_TRUE(QXFileTools::DeleteFile("nothing")) << "what is not there counts as deleted";
	EXPECT_TRUE(QXFileTools::Rename("file.txt", "moved.txt"));
	EXPECT_EQ(ReadFile("moved.txt"), "x");
	EXPECT_FALSE(QXFileTools::Rename("folder", "other")) << "folders are never moved";
	EXPECT_TRUE(QXFileTools::DeleteFile("moved.txt"));
	EXPECT_FALSE(Exists("moved.txt"));
}

TEST_F(FileTools, PathTexts) {
	EXPECT_EQ(QXFileTools::StripFileName("a/b/c.txt"), "a/b/");
	EXPECT_EQ(QXFileTools::StripFileName("c.txt"), "");
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/");
	// Directory results end in a slash and file results do not. Neither a nor a/b exists, so the
	// text is worked out without looking at the disk, including the ".." in the next case.
	EXPECT_EQ(QXFileTools::GetAbsoluteDirectoryPath("a/b"), mRoot + "/a/b/");
	EXPECT_EQ(QXFileTools::GetAbsoluteFilePath("a/../c.txt"), mRoot + "/c.txt");
	MakeFolder("sub");
	EXPECT_TRUE(QXFileTools::SetWorkingDirectory("sub"));
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/sub/");
	EXPECT_FALSE(QXFileTools::SetWorkingDirectory("missing"));
	// The failed change above left the working directory at sub, so this relative path is created
	// below sub.
	EXPECT_TRUE(QXFileTools::AffirmPath("deep/er/"));
	EXPECT_TRUE(Exists("sub/deep/er"));
}

TEST_F(FileTools, IteratorWalksFilesOrFolders) {
	MakeFile("one.txt", "1");
	MakeFile("two.txt", "2");
	MakeFolder("inner");
	EXPECT_EQ(Walk(false), (std::set<std::string> { "one.txt", "two.txt" }));
	std::set<std::string> folders = Walk(true);
	// The folder walk may report the two dot entries; erasing a name that is not in the set does
	// nothing, so the test holds either way.
	folders.erase(".");
	folders.erase("..");
	EXPECT_EQ(folders, (std::set<std::string> { "inner" }));

	ASSERT_TRUE(QXFileTools::SetWorkingDirectory("inner"));
	QXDirectoryIterator empty;
	empty.Open();
	EXPECT_EQ(empty.AdvanceToFile(), nullptr);
	// An iterator that was never opened must report the end at once.
	QXDirectoryIterator closed;
	EXPECT_EQ(closed.AdvanceToDirectory(), nullptr);
}

TEST_F(FileTools, DeleteDirectoryRespectsItsFlags) {
	EXPECT_TRUE(QXFileTools::DeleteDirectory("nothing", false, false));
	MakeFolder("empty");
	EXPECT_TRUE(QXFileTools::DeleteDirectory("empty", false, false));
	EXPECT_FALSE(Exists("empty"));

	MakeFolder("tree");
	MakeFolder("tree/sub");
	MakeFile("tree/a.txt", "a");
	MakeFile("tree/sub/b.txt", "b");
	// With both flags off, a folder that is not empty is refused and nothing in it may be lost.
	EXPECT_FALSE(QXFileTools::DeleteDirectory("tree", false, false));
	EXPECT_TRUE(Exists("tree/a.txt"));
	EXPECT_TRUE(Exists("tree/sub/b.txt"));

	// The first flag lets files go, the second sub-folders. A false result does not mean that
	// nothing happened: a.txt is deleted although the folder itself has to stay.
	EXPECT_FALSE(QXFileTools::DeleteDirectory("tree", true, false)) << "the sub-folder still stands";
	EXPECT_FALSE(Exists("tree/a.txt"));
	EXPECT_TRUE(Exists("tree/sub/b.txt"));

	EXPECT_TRUE(QXFileTools::DeleteDirectory("tree", true, true));
	EXPECT_FALSE(Exists("tree"));
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/");

	MakeFile("plain.txt", "p");
	EXPECT_FALSE(QXFileTools::DeleteDirectory("plain.txt", true, true)) << "a file is no folder";
	EXPECT_TRUE(Exists("plain.txt"));
}

TEST_F(FileTools, DeleteDirectoryDeletesNothingWhenItCannotEnterTheFolder) {
	ExpectWithLockedFolder([this] {
		// If a failed attempt to enter the folder went unnoticed, the deletion would run in the
		// current folder instead; here.txt is there to show that.
		return !QXFileTools::DeleteDirectory("locked", true, true) && ReadFile("here.txt") == "h";
	});
}

TEST_F(FileTools, CopyOfAFolderItCannotEnterCopiesNothing) {
	ExpectWithLockedFolder([this] {
		// An unnoticed failure would copy the current folder's contents, so here.txt or locked
		// itself would turn up under copy.
		return !QXFileTools::Copy("locked", "copy") && !Exists("copy/here.txt") && !Exists("copy/locked");
	});
}

// A link is an entry of the tree, never a way out of it.
TEST_F(FileTools, DeleteDirectoryRemovesLinksWithoutFollowingThem) {
	MakeFolder("outside");
	MakeFile("outside/keep.txt", "k");
	MakeFolder("tree");
	MakeFolder("tree/sub");
	MakeFile("tree/a.txt", "a");
	ASSERT_EQ(symlink(Host("outside").c_str(), Host("tree/sub/to-folder").c_str()), 0);
	ASSERT_EQ(symlink(Host("outside/keep.txt").c_str(), Host("tree/to-file").c_str()), 0);
	ASSERT_EQ(symlink(Host("nowhere").c_str(), Host("tree/dangling").c_str()), 0);
	// This link is passed as the argument itself, while the three above are met during the walk.
	ASSERT_EQ(symlink(Host("outside").c_str(), Host("link").c_str()), 0);

	EXPECT_FALSE(QXFileTools::DeleteDirectory("link", true, true)) << "a link is not entered";
	// With a trailing slash the system resolves the link to its target folder, so this spelling
	// needs a check of its own.
	EXPECT_FALSE(QXFileTools::DeleteDirectory("link/", true, true));
	EXPECT_TRUE(Exists("link"));
	EXPECT_EQ(ReadFile("outside/keep.txt"), "k");

	// A folder can only be removed once it is empty, so success means the links themselves were
	// deleted, the dangling one included.
	EXPECT_TRUE(QXFileTools::DeleteDirectory("tree", true, true));
	EXPECT_FALSE(Exists("tree"));
	EXPECT_EQ(ReadFile("outside/keep.txt"), "k");
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/");
}

TEST_F(FileTools, CopySkipsLinksInsideTheTree) {
	MakeFolder("outside");
	MakeFile("outside/secret.txt", "s");
	MakeFolder("src");
	MakeFile("src/a.txt", "alpha");
	ASSERT_EQ(symlink(Host("outside").c_str(), Host("src/to-folder").c_str()), 0);
	ASSERT_EQ(symlink(Host("outside/secret.txt").c_str(), Host("src/to-file").c_str()), 0);
	ASSERT_EQ(symlink(Host("nowhere").c_str(), Host("src/dangling").c_str()), 0);
	// Points back to the folder that contains src; following it would find src again inside itself
	// without end.
	ASSERT_EQ(symlink("..", Host("src/loop").c_str()), 0);

	// Skipped links do not count as a failure, so the copy still returns true.
	EXPECT_TRUE(QXFileTools::Copy("src", "dst"));
	EXPECT_EQ(ReadFile("dst/a.txt"), "alpha");
	for (const char* name : {"dst/to-folder", "dst/to-file", "dst/dangling", "dst/loop"}) {
		EXPECT_FALSE(Exists(name)) << name;
	}
}

TEST_F(FileTools, CopyCopiesFilesAndTrees) {
	MakeFolder("src");
	MakeFolder("src/sub");
	MakeFile("src/a.txt", "alpha");
	MakeFile("src/sub/b.bin", std::string(5000, 'b'));
	MakeFile("old.txt", "a longer old text");

	// Neither copy nor copy/of exists, so the copy has to make the folders of its destination.
	EXPECT_TRUE(QXFileTools::Copy("src/a.txt", "copy/of/a.txt"));
	EXPECT_EQ(ReadFile("copy/of/a.txt"), "alpha");
	EXPECT_TRUE(QXFileTools::Copy("src/a.txt", "old.txt"));
	EXPECT_EQ(ReadFile("old.txt"), "alpha") << "the destination is truncated first";

	EXPECT_TRUE(QXFileTools::Copy("src", "dst"));
	EXPECT_EQ(ReadFile("dst/a.txt"), "alpha");
	EXPECT_EQ(ReadFile("dst/sub/b.bin"), std::string(5000, 'b'));
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/");

	EXPECT_FALSE(QXFileTools::Copy("missing", "anywhere"));
}

TEST_F(FileTools, CopyRefusesAFileOntoItselfAndAFolderIntoItsSubtree) {
	MakeFolder("src");
	MakeFile("src/a.txt", "alpha");

	ASSERT_EQ(symlink(Host("src/a.txt").c_str(), Host("alias.txt").c_str()), 0);
	ASSERT_EQ(link(Host("src/a.txt").c_str(), Host("hard.txt").c_str()), 0);
	// Three other names for one file: a longer path, a symbolic link and a hard link. Comparing
	// path texts cannot reveal the hard link, so the files' identity has to decide. As the
	// destination is truncated first, copying under any of these names would empty the source.
	for (const char* same : {"src/../src/a.txt", "alias.txt", "hard.txt"}) {
		EXPECT_FALSE(QXFileTools::Copy("src/a.txt", same)) << same;
		EXPECT_FALSE(QXFileTools::Copy(same, "src/a.txt")) << same;
		EXPECT_EQ(ReadFile("src/a.txt"), "alpha") << same;
	}

	// A copy placed inside its own source would meet its own output while walking. The refusal
	// must come before src/inside is created.
	EXPECT_FALSE(QXFileTools::Copy("src", "src/inside"));
	EXPECT_FALSE(QXFileTools::Copy("src", "src"));
	EXPECT_FALSE(Exists("src/inside"));
	EXPECT_EQ(QXFileTools::GetWorkingDirectory(), mRoot + "/");

	// The text "src" is a prefix of "src2", so the subtree test has to respect the path separator.
	EXPECT_TRUE(QXFileTools::Copy("src", "src2")) << "a sibling that only starts with the same name is fine";
	EXPECT_EQ(ReadFile("src2/a.txt"), "alpha");
}

TEST_F(FileTools, CopyReportsAShortWrite) {
	// /dev/full takes nothing: every write fails with no space left
	if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	// a small file sits in the write buffer until the flush, which is where it fails
	for (size_t size : { size_t(10), size_t(100000) }) {
		MakeFile("a.txt", std::string(size, 'a'));
		EXPECT_FALSE(QXFileTools::Copy("a.txt", "/dev/full")) << size << " bytes";
	}
}

TEST_F(FileTools, CopyOutOfAMountedArchive) {
	// The list names files only, so mnt/dir is known solely through the paths of the files below
	// it.
	MakeZip("pack.zip", "[('top.txt', 'top'), ('dir/inner.txt', 'inner'), ('dir/deeper/x.txt', 'x')]");
	ASSERT_TRUE(QXFileTools::MountVirtualDirectory("mnt", "pack.zip"));
	EXPECT_TRUE(QXFileTools::CheckFileExists("mnt/dir/inner.txt"));
	EXPECT_TRUE(QXFileTools::CheckPathExists("mnt/dir"));

	EXPECT_TRUE(QXFileTools::Copy("mnt", "out"));
	EXPECT_EQ(ReadFile("out/top.txt"), "top");
	EXPECT_EQ(ReadFile("out/dir/inner.txt"), "inner");
	EXPECT_EQ(ReadFile("out/dir/deeper/x.txt"), "x");

	MakeFile("host.txt", "h");
	EXPECT_FALSE(QXFileTools::Copy("host.txt", "mnt/host.txt")) << "archives are read-only";
	MakeFolder("empty");
	// There is no file whose copy could fail here, so the refusal must come from making the folder
	// itself.
	EXPECT_FALSE(QXFileTools::Copy("empty", "mnt/empty")) << "not even an empty folder goes in";
	EXPECT_FALSE(QXFileTools::DeleteDirectory("mnt/dir", true, true));
	EXPECT_TRUE(QXFileTools::CheckFileExists("mnt/dir/inner.txt"));
}
