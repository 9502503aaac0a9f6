/*
 * Exercises the virtual file system: path text handling, the working directory, mounting archives
 * over folders, and the operations that change host files. Paths are made absolute against the
 * virtual working directory, normalized, and then matched against the mounts, where the longest
 * match decides between archive and host. The virtual and the host working directory move together
 * on host folders but part while the virtual one is inside an archive, and several tests depend on
 * that gap. Mounts and the working directory live in the one object returned by Get(), so the
 * order of calls within a test matters.
 */
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

namespace {

// The slash is appended to match the form GetWorkingPath returns. A failing getcwd gives an empty
// string, which equals no working path.
std::string HostWorkingDir() {
	char buffer[4096];
	return getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string();
}

using FileSystem = VfsTest;

} // namespace

// The file and the folder form differ in the end: the folder form has a closing slash, the file
// form has one only if the input names a folder.
TEST(FileSystemText, CleansAndNormalizesPaths) {
	struct Case {
		const char* input;
		const char* file;
		const char* dir;
	};
	// A final "." or ".." names a folder, so "/a/b/.." drops b and keeps the slash: "/a/". Going
	// above the root stays at the root, and here "C:/" counts as a root as well. Names that merely
	// contain dots, such as "ver." or "..x", are left alone.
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
	// The part up to and including the last separator, with separators cleaned. A bare file name
	// has no folder part and gives an empty string.
	EXPECT_EQ(QXVfsFileSystem::GetDirectoryPart("a\\b/c.txt"), "a/b/");
	EXPECT_EQ(QXVfsFileSystem::GetDirectoryPart("c.txt"), "");

	EXPECT_TRUE(QXVfsFileSystem::IsAbsolute("/x"));
	EXPECT_TRUE(QXVfsFileSystem::IsAbsolute("\\x"));
	EXPECT_FALSE(QXVfsFileSystem::IsAbsolute("C:x")) << "no drive letters here";
	EXPECT_FALSE(QXVfsFileSystem::IsAbsolute("x/y"));
	EXPECT_FALSE(QXVfsFileSystem::IsAbsolute(""));
}

// The result is how many characters of the mount path are matched, counted in whole folders. A
// result equal to the mount path's length means that the path lies in the mount.
TEST(FileSystemText, MatchesMountPathsWithoutRegardToCase) {
	struct Case {
		const char* mount;
		const char* path;
		size_t matched;
	};
	// "/m" gives 3 although it has two characters, because the mount's closing slash counts as
	// matched. "/mx" shares just the root with "/m/", hence 1, not 2. "/a/c/x" agrees with "/a/b/"
	// up to "/a/", hence 3.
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

	// Null stands for the root, while an empty string stands for the working directory.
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
	// A drive prefix does not make a path absolute here, so the working directory goes in front
	// first and then "x" and ".." cancel out.
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("C:\\x\\..\\y"), "/w/C:/y");
	// The first ".." cancels a, the second removes w, and the third has nothing left to remove.
	EXPECT_EQ(fileSystem.GetAbsoluteFilePath("a\\..\\..\\..\\z"), "/z");

	// The archive has the folder as "a"; the lookup ignores case.
	ASSERT_EQ(fileSystem.ChangeDir("A"), 0);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/w/A/") << "the working directory keeps the case it was given";
	// From /w/A/ one step up reaches /w/, then c/x follows. On the next line "a" equals "A"
	// without regard to case, so no step up is needed.
	EXPECT_EQ(fileSystem.GetRelativePath("/w/c/x"), "../c/x");
	EXPECT_EQ(fileSystem.GetRelativePath("/w/a/x"), "x");
	EXPECT_EQ(fileSystem.GetRelativePath("/w/A/"), "");
	EXPECT_EQ(fileSystem.GetRelativePath("C:/q"), "C:/q");
	// Null is the root again, two levels above /w/A/.
	EXPECT_EQ(fileSystem.GetRelativePath(nullptr), "../../");
}

TEST_F(FileSystem, TheLongestMountPrefixWins) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	// The inner mount is made first, so neither the earliest nor the latest mount wins by
	// accident. The outer archive also has a folder sub, which the inner mount covers.
	MountArchive("/m/sub/", ZipBuilder().Add("inner.txt", "inner").Build(), "inner.zip");
	MountArchive("/m", ZipBuilder().Add("sub/outer.txt", "outer").Build(), "outer.zip");

	const QXVfsMountRef outer = fileSystem.FindMountForPath("/m/x");
	const QXVfsMountRef inner = fileSystem.FindMountForPath("/m/sub/x");
	ASSERT_TRUE(outer);
	ASSERT_TRUE(inner);
	EXPECT_EQ(outer->mVirtualPath, "/m/");
	EXPECT_EQ(inner->mVirtualPath, "/m/sub/");
	EXPECT_EQ(fileSystem.FindMountForPath("/M/SUB/x"), inner);
	// A mount's own folder belongs to it even without the closing slash.
	EXPECT_EQ(fileSystem.FindMountForPath("/m/sub"), inner);
	EXPECT_EQ(fileSystem.FindMountForPath("/m"), outer);
	EXPECT_EQ(fileSystem.FindMountForPath("/M/x"), outer);
	EXPECT_FALSE(fileSystem.FindMountForPath("/mx/y"));
	EXPECT_FALSE(fileSystem.FindMountForPath("/"));
	// The path is normalized before matching: the first becomes /m/y, inside the outer mount, the
	// second /y, outside both.
	EXPECT_TRUE(fileSystem.IsInsideMount("/m/sub/../y"));
	EXPECT_FALSE(fileSystem.IsInsideMount("/m/../y"));

	EXPECT_EQ(outer->mName, "m");
	EXPECT_EQ(inner->mName, "sub");
	// Walks the mounts below a folder: null starts, and passing the previous result gives the next
	// one. The folder's own mount is not below itself, so "/m/" yields inner and "/m/sub/"
	// nothing.
	EXPECT_EQ(fileSystem.FindMountBelow("/", nullptr), outer);
	EXPECT_EQ(fileSystem.FindMountBelow("/", outer), inner);
	EXPECT_EQ(fileSystem.FindMountBelow("/m/", nullptr), inner);
	EXPECT_FALSE(fileSystem.FindMountBelow("/m/sub/", nullptr));

	// The mount path is cut off and the rest keeps the case it was given. An empty string is the
	// archive's root and differs from no result, which is what the unknown folder "nowhere" gives.
	EXPECT_EQ(*outer->GetPathInArchive("/m/SUB/outer.txt"), "SUB/outer.txt");
	EXPECT_EQ(*outer->GetPathInArchive("/m"), "");
	EXPECT_FALSE(outer->GetPathInArchive("/m/nowhere/outer.txt"));
}

TEST_F(FileSystem, ChangingIntoAnArchiveLeavesTheHostDirectoryAlone) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	EXPECT_EQ(HostWorkingDir(), mDir.Path());
	MountArchive("/pack", ZipBuilder().Add("data/Sub/file.txt", "x").Build());

	// No such folder exists on the host, so the host process stays where it was.
	EXPECT_EQ(fileSystem.ChangeDir("/PACK/data/sub"), 0);
	EXPECT_EQ(fileSystem.GetWorkingPath(), "/PACK/data/sub/");
	EXPECT_EQ(HostWorkingDir(), mDir.Path());

	// A failed change must leave the virtual directory as it was, whether the target was in an
	// archive or on the host.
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
	// The same folder in another case and with a closing slash has to replace the first mount, not
	// add a second one.
	MountArchive("/M/", ZipBuilder().Add("second.txt", "2").Build(), "second.zip");

	const QXVfsMountRef mount = fileSystem.FindMountForPath("/m/x");
	ASSERT_TRUE(mount);
	EXPECT_TRUE(mount->mPackage->FindFile("second.txt"));
	// Asking for the mount after this one finds none, so exactly one is left.
	EXPECT_FALSE(fileSystem.FindMountBelow("/", mount)) << "the earlier mount is gone";

	// A null archive unmounts. That succeeds even where nothing was mounted, while a null folder
	// is an error.
	EXPECT_EQ(fileSystem.Mount("/m", nullptr), 0);
	EXPECT_FALSE(fileSystem.FindMountForPath("/m/x"));
	EXPECT_EQ(fileSystem.Mount("/never/mounted", nullptr), 0);
	EXPECT_EQ(fileSystem.Mount(nullptr, nullptr), -1);

	// a failed mount leaves the folder without a mount
	MountArchive("/m", ZipBuilder().Add("first.txt", "1").Build(), "first.zip");
	const std::string notAnArchive = mDir.Write("not.zip", "plain text");
	// The old mount of /m is dropped although the new archive cannot be read, so callers cannot
	// count on falling back to it.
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
	// A rename is refused if either end is in an archive; the one below has its source on the
	// host, and that file must survive.
	EXPECT_EQ(fileSystem.Rename("/vm/dir/inner.txt", (mDir.Path() + "out.txt").c_str()), -1);
	EXPECT_EQ(fileSystem.Rename((mDir.Path() + "other.txt").c_str(), "/vm/dir/in.txt"), -1);
	EXPECT_TRUE(HostExists(mDir.Path() + "other.txt"));

	// with the working directory inside the mount, a relative name is the
	// archive's, even though the host directory holds a file of that name
	ASSERT_EQ(fileSystem.ChangeDir("/vm/dir"), 0);
	// The host directory is still the scratch folder, so handing the bare name to the host would
	// delete victim.txt.
	EXPECT_EQ(fileSystem.Remove("victim.txt"), -1);
	EXPECT_EQ(ReadHostFile(mDir.Path() + "victim.txt"), "keep me");
}

TEST_F(FileSystem, AffirmPathCreatesEveryMissingHostFolder) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	// A single call creates a, a/b and a/b/c.
	EXPECT_EQ(fileSystem.AffirmPath("a/b/c"), 0);
	EXPECT_TRUE(HostExists(mDir.Path() + "a/b/c"));
	EXPECT_EQ(fileSystem.AffirmPath("a/b"), 0) << "existing folders are fine";
	EXPECT_EQ(fileSystem.AffirmPath(nullptr), -1);
	// One path component of 1100 characters, longer than Linux allows for a file name.
	EXPECT_EQ(fileSystem.AffirmPath(std::string(1100, 'x').c_str()), -1);

	mDir.Write("file", "x");
	// A plain file is in the way, so no folder can be made below it.
	EXPECT_EQ(fileSystem.AffirmPath("file/below"), -1);

	// The three steps build on each other: Rmdir needs the new name, and works because the folder
	// is empty.
	EXPECT_EQ(fileSystem.Rename("a/b/c", "a/b/d"), 0);
	EXPECT_EQ(fileSystem.Rmdir("a/b/d"), 0);
	EXPECT_EQ(fileSystem.Remove("file"), 0);
	EXPECT_FALSE(HostExists(mDir.Path() + "file"));
	EXPECT_EQ(fileSystem.Remove("file"), -1);
}

// x:y is a relative name on Linux: inside a read-only mount it is the
// archive's, and outside mounts it is a file of the working directory.
TEST_F(FileSystem, ADriveLikeNameIsRelative) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	MountArchive("/vm", ZipBuilder().Add("dir/x:in.txt", "archived").Build());
	ASSERT_EQ(fileSystem.ChangeDir("/vm/dir"), 0);

	// Opening for writing has to fail outright; a fallback to the host would create the file in
	// the scratch folder, which the next check rules out.
	EXPECT_FALSE(qx_fopen("x:y.txt", "w"));
	EXPECT_FALSE(HostExists(mDir.Path() + "x:y.txt"));
	EXPECT_EQ(fileSystem.AffirmPath("c:folder"), -1);
	EXPECT_FALSE(HostExists(mDir.Path() + "c:folder"));
	// Matches the entry "x:in.txt" without regard to case, which shows that the colon is an
	// ordinary character of the name.
	QXVfsHandle* entry = qx_fopen("X:IN.txt", "r");
	EXPECT_TRUE(entry);
	qx_fclose(entry);

	ASSERT_EQ(fileSystem.ChangeDir(mDir.Path().c_str()), 0);
	QXVfsHandle* host = qx_fopen("x:y.txt", "w");
	EXPECT_TRUE(host);
	qx_fclose(host);
	EXPECT_TRUE(HostExists(mDir.Path() + "x:y.txt"));
}

namespace {

// Host listings contain "." and "..", archive listings do not; removing them lets one expected set
// serve both. The set also hides the order of entries.
std::set<std::string> ListedNames() {
	std::set<std::string> names;
	QXVfsDirListing* listing = qx_opendir();
	while (qx_readdir(listing)) names.insert(qx_direntry_name(listing));
	qx_closedir(listing);
	names.erase(".");
	names.erase("..");
	return names;
}

} // namespace

// The host's working directory stays behind while the virtual one is inside
// a mount; once the mount goes, the two must meet again at a folder that exists.
TEST_F(FileSystem, LosingTheMountOfTheWorkingDirectoryMovesItToTheNearestFolder) {
	// Each case starts in pack/sub/deep inside the mount and then takes that mount away. A null
	// replacement unmounts, and an empty one mounts a file that is no archive.
	struct Case {
		const char* label;
		const char* hostFolder;   // a host folder the mount hid, or none
		const char* replacement;  // an archive mounted in its place, or none
		const char* expected;     // the working directory, below the scratch folder
		std::set<std::string> listed;
	};
	// The search goes upwards from pack/sub/deep. An archive with just sub/z.txt still has
	// pack/sub/, so it stops there. With no mount and no host folder pack, it ends at the scratch
	// folder itself, whose two zip files then show up in the listing.
	const Case cases[] = {
		{"unmounted", nullptr, nullptr, "", {"elsewhere", "mounted.zip", "other.zip"}},
		{"unmounted over a hidden host folder", "pack/sub/", nullptr, "pack/sub/", {"hidden.txt"}},
		{"replaced by an archive that has the folder", nullptr, "sub/deep/y.txt", "pack/sub/deep/", {"y.txt"}},
		{"replaced by an archive without it", nullptr, "sub/z.txt", "pack/sub/", {"z.txt"}},
		{"replaced by an archive that fails", nullptr, "", "", {"elsewhere", "mounted.zip", "other.zip"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		TempDir scratch;
		const std::string root = scratch.Path();
		QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
		// Written before mounting, so the archive covers this folder until it is unmounted.
		if (c.hostFolder) scratch.Write(std::string(c.hostFolder) + "hidden.txt", "h");
		scratch.Write("elsewhere/unrelated.txt", "u");
		const std::string pack = scratch.Write("mounted.zip", ZipBuilder().Add("sub/deep/x.txt", "x").Build());
		ASSERT_EQ(fileSystem.Mount((root + "pack").c_str(), pack.c_str()), 0);
		// the host stays in an unrelated folder while the working directory is in the archive
		ASSERT_EQ(fileSystem.ChangeDir((root + "elsewhere").c_str()), 0);
		ASSERT_EQ(fileSystem.ChangeDir((root + "pack/sub/deep").c_str()), 0);

		// Written in each case, even when it is not mounted, which is why other.zip appears in the
		// listings of the scratch folder.
		const std::string other = scratch.Write("other.zip", c.replacement && *c.replacement ? ZipBuilder().Add(c.replacement, "r").Build() : "no archive");
		// The result is not checked, since one of the cases is meant to fail here.
		fileSystem.Mount((root + "pack").c_str(), c.replacement ? other.c_str() : nullptr);

		const std::string expected = root + c.expected;
		EXPECT_EQ(fileSystem.GetWorkingPath(), expected);
		// The host directory has to match just when the new folder is on the host; inside an
		// archive it may stay elsewhere.
		if (!fileSystem.FindMountForPath(expected)) {
			EXPECT_EQ(HostWorkingDir(), expected);
		}
		EXPECT_EQ(ListedNames(), c.listed);
	}
}
