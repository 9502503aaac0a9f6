#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

std::string HostWorkingDir() {
	char buffer[4096];
	return getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string();
}

using FileSystem = VfsTest;

} // namespace

TEST(FileSystemText, CleansAndNormalizesPaths) {
	struct Case {
		const char* input;
		const char* file;
		const char* dir;
	};
	const Case cases[] = {
		{"/a/./b", "/a/b", "/a/b/"},
		{"/a/b/../c", "/a/c", "/a/c/"},
		{"/a/b/..", "/a/", "/a/"},
		{"/a/b/.", "/a/b/", "/a/b/"},
		{"/../x", "/x", "/x/"},
		{"/../b/..", "/", "/"},
		{"/a/ver./x", "/a/ver./x", "/a/ver./x/"},
		{"/a/..x/.hidden", "/a/..x/.hidden", "/a/..x/.hidden/"},
		{"\\a\\\\b//c", "/a/b/c", "/a/b/c/"},
		{"\\a\\\\b\\", "/a/b/", "/a/b/"},
		{"C:\\x\\..\\y", "C:/y", "C:/y/"},
		{"C:/..", "C:/", "C:/"},
		{"/", "/", "/"},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXVfsFileSystem::NormalizeFilePath(c.input), c.file) << c.input;
		EXPECT_EQ(QXVfsFileSystem::NormalizeDirPath(c.input), c.dir) << c.input;
	}
	EXPECT_EQ(QXVfsFileSystem::CleanSeparators("a\\\\b//c"), "a/b/c");
	EXPECT_EQ(QXVfsFileSystem::GetDirectoryPart("a\\b/c.txt"), "a/b/");
	EXPECT_EQ(QXVfsFileSystem::GetDirectoryPart("c.txt"), "");

	EXPECT_TRUE(QXVfsFileSystem::IsAbsolute("/x"));
	EXPECT_TRUE(QXVfsFileSystem::IsAbsolute("\\x"));
	EXPECT_TRUE(QXVfsFileSystem::IsAbsolute("C:x"));
	EXPECT_FALSE(QXVfsFileSystem::IsAbsolute("x/y"));
	EXPECT_FALSE(QXVfsFileSystem::IsAbsolute(""));
}

TEST(FileSystemText, MatchesMountPathsWithoutRegardToCase) {
	struct Case {
		const char* mount;
		const char* path;
		size_t matched;
	};
	const Case cases[] = {
		{"/m/", "/m/x/y", 3},
		{"/m/", "/M/x", 3},
		{"/m/", "/m", 3},
		{"/m/", "/m/", 3},
		{"/m/", "/mx", 1},
		{"/m/", "/mx/", 1},
		{"/data/packs/art/", "/data/", 6},
		{"/data/packs/art/", "/DATA/packs/", 12},
		{"/a/b/", "/a/c/x", 3},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXVfsFileSystem::MatchDirPrefix(c.mount, c.path), c.matched) << c.mount << " " << c.path;
	}
}

TEST_F(FileSystem, ResolvesPathsAgainstTheVirtualWorkingDirectory) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	EXPECT_EQ(fileSystem.GetWorkingPath(), HostWorkingDir());

	// a mount lets the working directory be /w/ without such a host folder
	MountArchive("/w", ZipBuilder().Add("a/b", "x").Build());
	ASSERT_EQ(fileSystem.ChangeDir("/w"), 0);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/w/");

	EXPECT_EQ(fileSystem.GetAbsoluteFilePath(nullptr), "/");
	EXPECT_EQ(fileSystem.GetAbsoluteDirPath(nullptr), "/");
	EXPECT_EQ(fileSystem.GetAbsoluteDirPath(""), "/w/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("a/b"), "/w/a/b");
	EXPECT_EQ(fileSystem.GetAbsoluteDirPath("a/b"), "/w/a/b/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/a/./b"), "/a/b");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/a/b/../c"), "/a/c");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/a/b/.."), "/a/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/../x"), "/x");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/../b/.."), "/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("/a/ver./x"), "/a/ver./x");
	EXPECT_EQ(fileSystem.GetAbsoluteDirPath(".."), "/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("\\a\\\\b\\"), "/a/b/");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("C:\\x\\..\\y"), "C:/y");
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("a\\..\\..\\..\\z"), "/z");

	ASSERT_EQ(fileSystem.ChangeDir("A"), 0);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/w/A/") << "the working directory keeps the case it was given";
	EXPECT_EQ(fileSystem.GetRelativePath("/w/c/x"), "../c/x");
	EXPECT_EQ(fileSystem.GetRelativePath("/w/a/x"), "x");
	EXPECT_EQ(fileSystem.GetRelativePath("/w/A/"), "");
	EXPECT_EQ(fileSystem.GetRelativePath("C:/q"), "C:/q");
	EXPECT_EQ(fileSystem.GetRelativePath(nullptr), "../../");
}

TEST_F(FileSystem, TheLongestMountPrefixWins) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	MountArchive("/m/sub/", ZipBuilder().Add("inner.txt", "inner").Build(), "inner.zip");
	MountArchive("/m", ZipBuilder().Add("sub/outer.txt", "outer").Build(), "outer.zip");

	const QXVfsMount* outer = fileSystem.FindMountForPath("/m/x");
	const QXVfsMount* inner = fileSystem.FindMountForPath("/m/sub/x");
	ASSERT_TRUE(outer);
	ASSERT_TRUE(inner);
	EXPECT_EQ(outer->mVirtualPath, "/m/");
	EXPECT_EQ(inner->mVirtualPath, "/m/sub/");
	EXPECT_EQ(fileSystem.FindMountForPath("/M/SUB/x"), inner);
	EXPECT_EQ(fileSystem.FindMountForPath("/m/sub"), inner);
	EXPECT_EQ(fileSystem.FindMountForPath("/m"), outer);
	EXPECT_EQ(fileSystem.FindMountForPath("/M/x"), outer);
	EXPECT_FALSE(fileSystem.FindMountForPath("/mx/y"));
	EXPECT_FALSE(fileSystem.FindMountForPath("/"));
	EXPECT_TRUE(fileSystem.IsInsideMount("/m/sub/../y"));
	EXPECT_FALSE(fileSystem.IsInsideMount("/m/../y"));

	EXPECT_EQ(outer->mName, "m");
	EXPECT_EQ(inner->mName, "sub");
	EXPECT_EQ(fileSystem.FindMountBelow("/", nullptr), outer);
	EXPECT_EQ(fileSystem.FindMountBelow("/", outer), inner);
	EXPECT_EQ(fileSystem.FindMountBelow("/m/", nullptr), inner);
	EXPECT_FALSE(fileSystem.FindMountBelow("/m/sub/", nullptr));

	EXPECT_EQ(*outer->GetPathInArchive("/m/SUB/outer.txt"), "SUB/outer.txt");
	EXPECT_EQ(*outer->GetPathInArchive("/m"), "");
	EXPECT_FALSE(outer->GetPathInArchive("/m/nowhere/outer.txt"));
}

TEST_F(FileSystem, ChangingIntoAnArchiveLeavesTheHostDirectoryAlone) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	EXPECT_EQ(HostWorkingDir(), mDir.Path());
	MountArchive("/pack", ZipBuilder().Add("data/Sub/file.txt", "x").Build());

	EXPECT_EQ(fileSystem.ChangeDir("/PACK/data/sub"), 0);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/PACK/data/sub/");
	EXPECT_EQ(HostWorkingDir(), mDir.Path());

	EXPECT_EQ(fileSystem.ChangeDir("/pack/data/missing"), -1);
	EXPECT_EQ(fileSystem.ChangeDir("/no/such/host/folder"), -1);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/PACK/data/sub/");

	// back on the host, the host follows again
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	ASSERT_EQ(fileSystem.AffirmPath("host/inner"), 0);
	ASSERT_EQ(fileSystem.ChangeDir("host/inner"), 0);
	EXPECT_EQ(HostWorkingDir(), mDir.Path() + "host/inner/");
}

TEST_F(FileSystem, MountingReplacesAndUnmountsByFolder) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	MountArchive("/m", ZipBuilder().Add("first.txt", "1").Build(), "first.zip");
	MountArchive("/M/", ZipBuilder().Add("second.txt", "2").Build(), "second.zip");

	const QXVfsMount* mount = fileSystem.FindMountForPath("/m/x");
	ASSERT_TRUE(mount);
	EXPECT_TRUE(mount->mPackage->FindFile("second.txt"));
	EXPECT_FALSE(fileSystem.FindMountBelow("/", mount)) << "the earlier mount is gone";

	EXPECT_EQ(fileSystem.Mount("/m", nullptr), 0);
	EXPECT_FALSE(fileSystem.FindMountForPath("/m/x"));
	EXPECT_EQ(fileSystem.Mount("/never/mounted", nullptr), 0);
	EXPECT_EQ(fileSystem.Mount(nullptr, nullptr), -1);

	// a failed mount leaves the folder without a mount
	MountArchive("/m", ZipBuilder().Add("first.txt", "1").Build(), "first.zip");
	const std::string notAnArchive = mDir.Write("not.zip", "plain text");
	EXPECT_EQ(fileSystem.Mount("/m", notAnArchive.c_str()), -1);
	EXPECT_EQ(fileSystem.Mount("/m", (mDir.Path() + "missing.zip").c_str()), -1);
	EXPECT_FALSE(fileSystem.FindMountForPath("/m/x"));

	// a relative archive path is found from the working directory
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	EXPECT_EQ(fileSystem.Mount("/rel", "first.zip"), 0);
}

TEST_F(FileSystem, ArchivesAreReadOnly) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	mDir.Write("victim.txt", "keep me");
	mDir.Write("other.txt", "keep me too");
	MountArchive("/vm", ZipBuilder().Add("dir/inner.txt", "x").Build());

	EXPECT_EQ(fileSystem.AffirmPath("/vm/dir/new"), -1);
	EXPECT_EQ(fileSystem.Remove("/vm/dir/inner.txt"), -1);
	EXPECT_EQ(fileSystem.Rmdir("/vm/dir"), -1);
	EXPECT_EQ(fileSystem.Rename("/vm/dir/inner.txt", (mDir.Path() + "out.txt").c_str()), -1);
	EXPECT_EQ(fileSystem.Rename((mDir.Path() + "other.txt").c_str(), "/vm/dir/in.txt"), -1);
	EXPECT_TRUE(HostExists(mDir.Path() + "other.txt"));

	// with the working directory inside the mount, a relative name is the
	// archive's, even though the host directory holds a file of that name
	ASSERT_EQ(fileSystem.ChangeDir("/vm/dir"), 0);
	EXPECT_EQ(fileSystem.Remove("victim.txt"), -1);
	EXPECT_EQ(ReadHostFile(mDir.Path() + "victim.txt"), "keep me");
}

TEST_F(FileSystem, AffirmPathCreatesEveryMissingHostFolder) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	EXPECT_EQ(fileSystem.AffirmPath("a/b/c"), 0);
	EXPECT_TRUE(HostExists(mDir.Path() + "a/b/c"));
	EXPECT_EQ(fileSystem.AffirmPath("a/b"), 0) << "existing folders are fine";
	EXPECT_EQ(fileSystem.AffirmPath(nullptr), -1);
	EXPECT_EQ(fileSystem.AffirmPath(std::string(1100, 'x').c_str()), -1);

	mDir.Write("file", "x");
	EXPECT_EQ(fileSystem.AffirmPath("file/below"), -1);

	EXPECT_EQ(fileSystem.Rename("a/b/c", "a/b/d"), 0);
	EXPECT_EQ(fileSystem.Rmdir("a/b/d"), 0);
	EXPECT_EQ(fileSystem.Remove("file"), 0);
	EXPECT_FALSE(HostExists(mDir.Path() + "file"));
	EXPECT_EQ(fileSystem.Remove("file"), -1);
}
