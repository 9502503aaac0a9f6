/*
 * Lists the virtual working directory through qx_opendir, qx_readdir, the qx_direntry calls and
 * qx_closedir, for folders inside mounted archives and on the host. Each test mounts an archive,
 * changes directory, reads the listing to its end and compares names and folder flags. Archive
 * folders are reported with a trailing slash, host folders and mounts without one.
 */
#include "qx-vfs/QXVfsDirListing.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using DirListing = VfsTest;
using Entry = std::pair<std::string, bool>; // name, is a directory

std::vector<Entry> ReadListing(QXVfsDirListing* listing) {
	std::vector<Entry> entries;
	while (qx_readdir(listing)) {
		const char* name = qx_direntry_name(listing);
		entries.emplace_back(name ? name : "<none>", qx_direntry_is_dir(listing) == 1);
	}
	return entries;
}

std::vector<Entry> ListWorkingDir() {
	QXVfsDirListing* listing = qx_opendir();
	std::vector<Entry> entries = ReadListing(listing);
	qx_closedir(listing);
	return entries;
}

} // namespace

TEST_F(DirListing, ListsAFolderThatExistsOnlyImplicitlyInsideAMount) {
	MountArchive("/pack", ZipBuilder()
		.Add("data/Sub/b.txt", "b")
		.Add("data/Sub/a.txt", "a")
		.Add("data/Sub/deep/x.txt", "x")
		.Add("top.txt", "t")
		.Build());

	ASSERT_EQ(qx_chdir("/PACK/DATA/sub"), 0);
	// Neither data/Sub nor deep has an entry of its own; both are derived from file paths. Folders
	// come first, then files by name, although b.txt was added before a.txt.
	const std::vector<Entry> expected = {{"deep/", true}, {"a.txt", false}, {"b.txt", false}};
	EXPECT_EQ(ListWorkingDir(), expected);

	ASSERT_EQ(qx_chdir("/pack"), 0);
	const std::vector<Entry> top = {{"data/", true}, {"top.txt", false}};
	EXPECT_EQ(ListWorkingDir(), top);
}

TEST_F(DirListing, HostFoldersShowTheMountsBelowThemFirst) {
	ASSERT_EQ(mkdir((mDir.Path() + "packs").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((mDir.Path() + "packs/art").c_str(), 0755), 0);
	mDir.Write("f.txt", "f");
	MountArchive(mDir.Path() + "packs/art", ZipBuilder().Add("a.png", "png").Build(), "art.zip");

	ASSERT_EQ(qx_chdir(mDir.Path().c_str()), 0);
	std::vector<Entry> entries = ListWorkingDir();
	ASSERT_FALSE(entries.empty());
	EXPECT_EQ(entries.front(), Entry("art", true)) << "mounts at any depth below, under their own name";
	// The host's own order is unspecified, so the rest is compared as a set.
	const std::set<Entry> host(entries.begin() + 1, entries.end());
	const std::set<Entry> expectedHost = {{".", true}, {"..", true}, {"packs", true}, {"f.txt", false}, {"art.zip", false}};
	EXPECT_EQ(host, expectedHost);

	// a host folder of the mount's name is reported as well
	ASSERT_EQ(qx_chdir("packs"), 0);
	entries = ListWorkingDir();
	ASSERT_FALSE(entries.empty());
	EXPECT_EQ(entries.front(), Entry("art", true));
	const std::set<Entry> packs(entries.begin() + 1, entries.end());
	const std::set<Entry> expectedPacks = {{".", true}, {"..", true}, {"art", true}};
	EXPECT_EQ(packs, expectedPacks);
}

TEST_F(DirListing, AListingKeepsTheFolderItWasOpenedIn) {
	MountArchive("/pack", ZipBuilder().Add("only.txt", "x").Build());
	ASSERT_EQ(qx_chdir("/pack"), 0);
	// The folder is fixed at this call; the qx_chdir below must not redirect the reads.
	QXVfsDirListing* listing = qx_opendir();
	ASSERT_EQ(qx_chdir(mDir.Path().c_str()), 0);
	const std::vector<Entry> expected = {{"only.txt", false}};
	EXPECT_EQ(ReadListing(listing), expected);
	qx_closedir(listing);

	// Null acts as an empty listing, so a failed open needs no special handling.
	EXPECT_EQ(qx_readdir(nullptr), 0);
	EXPECT_EQ(qx_direntry_name(nullptr), nullptr);
	EXPECT_EQ(qx_direntry_is_dir(nullptr), 0);
	qx_closedir(nullptr);
}
