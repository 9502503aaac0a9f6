-- The file-system functions over host folders and a mounted zip archive:
-- results, listings, paths, copies, deletion that stays inside its tree,
-- mounting and unmounting, and the streams and buffers reading through mounts.
local T = require "KivoScriptTest"
local eq = T.expectEqual
local FS = KIVOFileSystem

local function count(...) return select("#", ...) end
local hostRead, hostWrite = T.readFile, T.writeFile
local function sorted(list)
	table.sort(list)
	return table.concat(list, ",")
end
local makeZip = T.makeZip

os.execute("rm -rf fs && mkdir fs")
eq(FS.setWorkingDirectory("fs"), true, "into the scratch folder")
local root = FS.getWorkingDirectory()
eq(root:sub(-4), "/fs/", "the working directory ends in its folder")

-- existence, deletion and renaming
hostWrite("a.txt", "a")
FS.affirmPath("d/e/f")
eq(FS.checkFileExists("a.txt"), true, "a file exists")
eq(FS.checkFileExists("d"), false, "a folder is no file")
eq(FS.checkPathExists("d/e/f"), true, "affirmPath made the folders")
eq(FS.checkPathExists("a.txt"), false, "a file is no folder")
eq(FS.checkFileExists(), false, "no name")
eq(FS.deleteFile("missing.txt"), true, "deleting a missing file")
eq(FS.rename("missing.txt", "x.txt"), false, "renaming a missing file")
eq(FS.rename("d", "dd"), false, "renaming a folder")
eq(FS.rename("a.txt", "d/b.txt"), true, "rename")
eq(hostRead("d/b.txt"), "a", "renamed")
eq(FS.deleteFile("d/b.txt"), true, "delete")
eq(FS.checkFileExists("d/b.txt"), false, "deleted")

-- paths
eq(FS.getAbsoluteDirectoryPath("d/e"), root .. "d/e/", "absolute folder path")
eq(FS.getAbsoluteDirectoryPath(""), root, "the working directory")
eq(FS.getAbsoluteFilePath("d/./e/../b.txt"), root .. "d/b.txt", "dots resolved")
eq(FS.getAbsoluteFilePath("d\\b.txt"), root .. "d/b.txt", "a backslash is a separator")
eq(FS.getAbsoluteFilePath("with space/é.txt"), root .. "with space/é.txt", "odd characters stay")
eq(FS.getRelativePath(root .. "d/e/f"), "d/e/f", "relative below")
eq(FS.getRelativePath(root:sub(1, -4) .. "other/x"), "../other/x", "relative beside")

-- listings
FS.affirmPath("list/sub1")
FS.affirmPath("list/sub 2")
hostWrite("list/f1", "")
hostWrite("list/f 2.txt", "")
eq(sorted(FS.listFiles("list")), "f 2.txt,f1", "files")
eq(sorted(FS.listDirectories("list")), "sub 2,sub1", "folders")
eq(FS.getWorkingDirectory(), root, "a listing puts the working directory back")
eq(count(FS.listFiles("nowhere")), 0, "listing a missing folder")
eq(count(FS.listDirectories("list/f1")), 0, "listing a file")
eq(FS.getWorkingDirectory(), root, "a failed listing leaves the working directory")
eq(FS.setWorkingDirectory("list/sub1"), true, "into an empty folder")
eq(sorted(FS.listFiles()), "", "an empty listing")
eq(FS.setWorkingDirectory("../.."), true, "back up")
eq(FS.getWorkingDirectory(), root, "back at the root")
eq(FS.setWorkingDirectory("nowhere"), false, "into a missing folder")

-- deleting folders, never through a link out of the tree
FS.affirmPath("outside")
hostWrite("outside/precious", "keep")
assert(os.execute("ln -s ../../outside list/sub1/link && ln -s ../outside/precious list/filelink") == 0)
eq(FS.deleteDirectory("missing"), true, "deleting a missing folder")
eq(FS.deleteDirectory("list"), false, "a full folder without recursive")
eq(FS.checkFileExists("list/f1"), true, "nothing deleted")
eq(FS.deleteDirectory("list", true), true, "recursive")
eq(FS.checkPathExists("list"), false, "the tree is gone")
eq(hostRead("outside/precious"), "keep", "what the links pointed at is not")

-- copies
FS.affirmPath("tree/a/b")
hostWrite("tree/top", "t")
hostWrite("tree/a/b/leaf", "l")
eq(FS.copy("tree", "copy/of/tree"), true, "a folder into a new place")
eq(hostRead("copy/of/tree/top") .. hostRead("copy/of/tree/a/b/leaf"), "tl", "the copied tree")
eq(FS.copy("tree", "tree/inside"), false, "a folder into itself")
eq(FS.checkPathExists("tree/inside/tree"), false, "nothing copied into itself")
eq(FS.copy("tree/top", "single/top"), true, "a file into a new folder")
eq(hostRead("single/top"), "t", "the copied file")
eq(FS.copy("nothing", "x"), false, "a missing source")

-- a zip archive mounted as a folder
makeZip("pack.zip", "[('readme.txt', 'from the zip'), ('data/numbers.bin', b'\\\\x01\\\\x02\\\\x03\\\\x04')]")
makeZip("other.zip", "[('other.txt', 'other')]")
eq(FS.mountVirtualDirectory("mnt", "pack.zip"), true, "mount")
eq(FS.checkFileExists("mnt/readme.txt"), true, "an entry is a file")
eq(FS.checkPathExists("mnt/data"), true, "a folder of the archive")
eq(sorted(FS.listFiles("mnt")), "readme.txt", "files of the archive")
-- the archive listing names its folders with their closing slash
eq(sorted(FS.listDirectories("mnt")), "data/", "folders of the archive")

local stream = KIVOFileStream.new()
eq(stream:open("mnt/data/numbers.bin"), true, "a stream over an entry")
eq(stream:getLength(), 4, "its length")
local low, high, total = stream:readU16(2)
eq(low .. "," .. high .. "," .. total, "513,1027,4", "its bytes")
-- an entry opens only for reading: every writing mode is refused, not
-- turned into a read-only stream
for _, mode in ipairs({ "APPEND", "READ_WRITE", "READ_WRITE_AFFIRM", "READ_WRITE_NEW", "WRITE" }) do
	eq(stream:open("mnt/readme.txt", KIVOFileStream[mode]), false, "an entry opened " .. mode)
	eq(stream:read(), nil, "an entry refused in " .. mode .. " reads nothing")
end
stream:close()
eq(stream:open("mnt/new.txt", KIVOFileStream.READ_WRITE_NEW), false, "nor is a file made in the archive")
local buffer = KIVODataBuffer.new()
eq(buffer:load("mnt/readme.txt"), true, "a buffer loads an entry")
eq(buffer:getString(), "from the zip", "its bytes, unchanged")
eq(buffer:save("mnt/saved.txt"), false, "a buffer does not save into the archive")
eq(FS.deleteFile("mnt/readme.txt"), false, "an entry is not deleted")
eq(FS.deleteDirectory("mnt/data", true), false, "nor a folder of the archive")
eq(FS.checkFileExists("mnt/readme.txt"), true, "the entry stands")
eq(FS.copy("mnt", "unpacked"), true, "copying out of the archive")
eq(hostRead("unpacked/data/numbers.bin"), "\1\2\3\4", "the copied entry")

eq(FS.setWorkingDirectory("mnt/data"), true, "into the archive")
eq(stream:open("numbers.bin"), true, "relative to a working directory inside it")
stream:close()
eq(FS.setWorkingDirectory(root), true, "out again")
eq(FS.setWorkingDirectory("mnt/data"), true, "into the archive again")
eq(FS.mountVirtualDirectory(root .. "mnt"), true, "unmount the folder we are in")
eq(FS.checkPathExists(FS.getWorkingDirectory()), true, "the working directory moved to a folder that exists")
eq(FS.setWorkingDirectory(root), true, "back at the root")
eq(FS.mountVirtualDirectory("mnt", "pack.zip"), true, "mount again")

eq(FS.mountVirtualDirectory("mnt", "other.zip"), true, "a second mount replaces the first")
eq(FS.checkFileExists("mnt/other.txt"), true, "the second archive")
eq(FS.checkFileExists("mnt/readme.txt"), false, "the first is gone")
eq(FS.mountVirtualDirectory("mnt"), true, "unmount")
eq(FS.checkFileExists("mnt/other.txt"), false, "unmounted")
-- a refused archive says why in the engine's log
KIVOLogMgr.openFile("mount.log")
eq(FS.mountVirtualDirectory("mnt", "missing.zip"), false, "a missing archive")
hostWrite("fake.zip", "not a zip archive")
eq(FS.mountVirtualDirectory("mnt", "fake.zip"), false, "a file that is no archive")
KIVOLogMgr.closeFile()
local log = hostRead("mount.log")
eq(log:find("File not found: " .. root .. "missing.zip", 1, true) ~= nil, true, "the missing archive is told: " .. log)
eq(log:find("Couldn't open file: '" .. root .. "fake.zip'", 1, true) ~= nil, true, "the file that is no archive is told")

-- no drive letters here: x:y is a name in the working directory
T.writeFile("x:y.txt", "colon")
eq(FS.checkFileExists("x:y.txt"), true, "a name with a colon")
eq(FS.getAbsoluteFilePath("x:y.txt"), root .. "x:y.txt", "is relative")
eq(FS.copy("x:y.txt", "c:/copy.txt"), true, "copied under a colon folder")
eq(T.readFile("c:/copy.txt"), "colon", "the copy")

eq(FS.getClassName(), "KIVOFileSystem", "class name")
