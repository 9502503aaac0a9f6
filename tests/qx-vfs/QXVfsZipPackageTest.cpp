#include "qx-vfs/QXVfsZipPackage.h"
#include "qx-vfs/QXVfsZipReader.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::unique_ptr<QXVfsZipPackage> OpenPackage(const std::string& archivePath) {
	auto package = std::make_unique<QXVfsZipPackage>();
	if (package->Open(archivePath.c_str()) != 0) return nullptr;
	return package;
}

// Reads an entry in uneven pieces so that reads cross block seams.
std::string ReadEntry(QXVfsZipReader& reader, size_t piece = 777) {
	std::string out;
	std::vector<char> buffer(piece);
	for (size_t got; (got = reader.Read(buffer.data(), buffer.size())) > 0;) out.append(buffer.data(), got);
	return out;
}

std::string ReadEntry(const QXVfsZipPackage& package, const char* path) {
	std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(package, path));
	if (!reader) return "<cannot open>";
	return ReadEntry(*reader);
}

// The files every tool-made archive below is built from.
struct SourceFile {
	const char* name;
	std::string data;
};

std::vector<SourceFile> SourceFiles() {
	std::string binary;
	uint32_t state = 7;
	for (int i = 0; i < 10000; ++i) {
		state = state * 1664525u + 1013904223u;
		binary += static_cast<char>(state >> 24);
	}
	binary[100] = static_cast<char>(0xFF);
	return {
		{"data/Sub/File.txt", PatternText(3000)},
		{"data/big.lua", PatternText(50000, 3)},
		{"data/binary.bin", binary},
		{"empty.txt", ""},
		{"README", PatternText(100, 5)},
	};
}

std::string WriteSources(const TempDir& dir) {
	for (const SourceFile& file : SourceFiles()) dir.Write(std::string("src/") + file.name, file.data);
	return dir.Path() + "src";
}

void ExpectHoldsSources(const std::string& archivePath) {
	SCOPED_TRACE(archivePath);
	auto package = OpenPackage(archivePath);
	ASSERT_TRUE(package);
	for (const SourceFile& file : SourceFiles()) {
		EXPECT_EQ(ReadEntry(*package, file.name), file.data) << file.name;
	}
	// folders exist whether or not the archive lists them; case does not matter
	EXPECT_TRUE(package->FindDir("DATA/sub/"));
	EXPECT_EQ(ReadEntry(*package, "Data/SUB/file.TXT"), SourceFiles()[0].data);
	EXPECT_FALSE(package->FindFile("data/missing.txt"));
}

const char* const kPythonArchives = R"PY(
import io, os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
files = []
for root, dirs, names in os.walk(src):
    for name in sorted(names):
        path = os.path.join(root, name)
        files.append((path, os.path.relpath(path, src)))

def build(name, compression, with_dirs=False, comment=b"", stream=False):
    class Unseekable(io.RawIOBase):
        def __init__(self, target): self.target = target
        def writable(self): return True
        def seekable(self): return False
        def write(self, b): return self.target.write(b)
    target = open(os.path.join(out, name), "wb")
    sink = Unseekable(target) if stream else target
    with zipfile.ZipFile(sink, "w", compression) as archive:
        if with_dirs:
            for root, dirs, names in os.walk(src):
                for d in sorted(dirs):
                    archive.write(os.path.join(root, d), os.path.relpath(os.path.join(root, d), src))
        for path, arcname in files:
            if stream:
                with open(path, "rb") as f, archive.open(arcname, "w") as entry:
                    entry.write(f.read())
            else:
                archive.write(path, arcname)
        archive.comment = comment
    target.close()

build("py_deflated.zip", zipfile.ZIP_DEFLATED)
build("py_stored_dirs.zip", zipfile.ZIP_STORED, with_dirs=True)
build("py_streamed.zip", zipfile.ZIP_DEFLATED, stream=True)
build("py_comment.zip", zipfile.ZIP_DEFLATED, comment=b"c" * 2000)
with zipfile.ZipFile(os.path.join(out, "py_empty.zip"), "w"):
    pass
)PY";

} // namespace

TEST(ZipFixtures, BuilderArchivesPassUnzipTest) {
	TempDir dir;
	ZipBuilder::Entry streamed;
	streamed.name = "data/streamed.txt";
	streamed.data = PatternText(20000);
	streamed.method = ZipBuilder::kDeflated;
	streamed.dataDescriptor = true;
	const std::string archive = ZipBuilder()
		.Add("data/", "")
		.Add("data/stored.txt", PatternText(500))
		.Add("data/deflated.txt", PatternText(9000), ZipBuilder::kDeflated)
		.Add("empty.txt", "")
		.Add(streamed)
		.Comment(std::string(300, 'z'))
		.Build();
	const std::string path = dir.Write("built.zip", archive);
	ASSERT_EQ(RunCommand("unzip -tqq " + path), 0);

	// the ZIP64 tail is read by the tools as they read their own
	const std::string zip64 = dir.Write("zip64.zip", ZipBuilder().Add("a.txt", "a").Add("b.txt", "b").Zip64().Build());
	ASSERT_EQ(RunCommand("unzip -tqq " + zip64), 0);
	ASSERT_EQ(RunCommand("python3 -c \"import sys, zipfile; assert len(zipfile.ZipFile(sys.argv[1]).namelist()) == 2\" " + zip64), 0);
}

TEST(ZipPackage, ReadsArchivesMadeByPythonZipfile) {
	TempDir dir;
	const std::string src = WriteSources(dir);
	const std::string script = dir.Write("make.py", kPythonArchives);
	ASSERT_EQ(RunCommand("python3 " + script + " " + src + " " + dir.Path()), 0);

	for (const char* name : {"py_deflated.zip", "py_stored_dirs.zip", "py_streamed.zip", "py_comment.zip"}) {
		ExpectHoldsSources(dir.Path() + name);
	}
	EXPECT_EQ(ReadHostFile(dir.Path() + "py_empty.zip").size(), 22u);
	auto empty = OpenPackage(dir.Path() + "py_empty.zip");
	ASSERT_TRUE(empty);
	EXPECT_FALSE(empty->GetRoot()->mChildDirs);
	EXPECT_FALSE(empty->GetRoot()->mChildFiles);
}

TEST(ZipPackage, ReadsArchivesMadeByInfoZip) {
	TempDir dir;
	const std::string src = WriteSources(dir);
	const std::string out = dir.Path();
	dir.Write("comment.txt", std::string(2000, 'c'));
	const std::string inputs = " data empty.txt README";
	const std::string cd = "cd " + src + " && ";
	ASSERT_EQ(RunCommand(cd + "zip -q -r -X " + out + "iz_deflated.zip" + inputs), 0);
	ASSERT_EQ(RunCommand(cd + "zip -q -r -X -0 " + out + "iz_stored.zip" + inputs), 0);
	ASSERT_EQ(RunCommand(cd + "zip -q -r -X -D " + out + "iz_nodirs.zip" + inputs), 0);
	// written to a pipe, zip cannot seek back and uses data descriptors
	ASSERT_EQ(RunCommand(cd + "zip -q -r -X -" + inputs + " | cat > " + out + "iz_streamed.zip"), 0);
	ASSERT_EQ(RunCommand(cd + "zip -q -r -X -z " + out + "iz_comment.zip" + inputs + " < " + out + "comment.txt"), 0);

	for (const char* name : {"iz_deflated.zip", "iz_stored.zip", "iz_nodirs.zip", "iz_streamed.zip", "iz_comment.zip"}) {
		ExpectHoldsSources(out + name);
	}
	const std::string streamed = ReadHostFile(out + "iz_streamed.zip");
	EXPECT_NE(streamed.find("PK\x07\x08"), std::string::npos) << "expected data descriptors";
}

TEST(ZipPackage, FindsEndRecordNearAndFarFromTheEnd) {
	TempDir dir;
	struct Case {
		const char* label;
		std::string comment;
	};
	const Case cases[] = {
		{"no comment", ""},
		{"comment within the first window", std::string(200, 'a')},
		{"record across a window seam", std::string(250, 'a')},
		{"comment far beyond one window", std::string(5000, 'a')},
		{"largest comment", std::string(65535, 'a')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		const std::string path = dir.Write("a.zip", ZipBuilder().Add("x.txt", "hello").Comment(c.comment).Build());
		auto package = OpenPackage(path);
		ASSERT_TRUE(package);
		EXPECT_EQ(ReadEntry(*package, "x.txt"), "hello");
	}
	const std::string empty = dir.Write("empty.zip", ZipBuilder().Build());
	EXPECT_EQ(ReadHostFile(empty).size(), 22u);
	EXPECT_TRUE(OpenPackage(empty));
}

TEST(ZipPackage, BuildsFoldersFromNamesAndMatchesWithoutCase) {
	TempDir dir;
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("data/Sub/file.txt", "one")
		.Add("data/Sub/deeper/leaf.txt", "leaf")
		.Add("data/other.txt", "first")
		.Add("data/OTHER.txt", "second")
		.Add("top.txt", "top")
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);

	const QXVfsZipDirEntry* root = package->GetRoot();
	ASSERT_TRUE(root->mChildDirs);
	EXPECT_EQ(root->mChildDirs->mName, "data/");
	EXPECT_FALSE(root->mChildDirs->mNext);

	EXPECT_EQ(package->FindDir("DATA/sub/"), package->FindDir("/data/Sub/x"));
	EXPECT_EQ(package->FindDir(""), root);
	EXPECT_EQ(package->FindDir("file-at-top"), root);
	EXPECT_FALSE(package->FindDir("data/none/"));
	EXPECT_FALSE(package->FindDir(nullptr));

	EXPECT_EQ(ReadEntry(*package, "DATA/sub/FILE.TXT"), "one");
	EXPECT_EQ(ReadEntry(*package, "data/sub/Deeper/leaf.txt"), "leaf");
	// a later entry of the same name hides an earlier one
	EXPECT_EQ(ReadEntry(*package, "data/other.txt"), "second");
	EXPECT_FALSE(package->FindFile("data/"));
	EXPECT_FALSE(package->FindFile(""));
	EXPECT_FALSE(package->FindFile(nullptr));
}

// Long folders are looked up through an index: it must answer as the list does.
TEST(ZipPackage, LargeFoldersFindEntriesAsSmallOnesDo) {
	ZipBuilder builder;
	for (int i = 0; i < 40; ++i) {
		const std::string number = std::to_string(100 + i);
		builder.Add("many/File" + number + ".txt", "old " + number);
		builder.Add("many/Dir" + number + "/inner.txt", "inner " + number);
	}
	builder.Add("many/FILE107.TXT", "newest");
	TempDir dir;
	auto package = OpenPackage(dir.Write("a.zip", builder.Build()));
	ASSERT_TRUE(package);

	EXPECT_EQ(ReadEntry(*package, "MANY/file139.txt"), "old 139");
	EXPECT_EQ(ReadEntry(*package, "many/file107.txt"), "newest") << "a later entry of the same name hides an earlier one";
	EXPECT_EQ(ReadEntry(*package, "many/dir123/INNER.txt"), "inner 123");
	EXPECT_FALSE(package->FindFile("many/file140.txt"));
	EXPECT_FALSE(package->FindDir("many/dir140/"));
	EXPECT_FALSE(package->FindFile("many/file10.txt"));

	// the lists keep their order, newest first
	const QXVfsZipDirEntry* many = package->FindDir("many/");
	ASSERT_TRUE(many);
	EXPECT_EQ(many->mChildFiles->mName, "FILE107.TXT");
	EXPECT_EQ(many->mChildFiles->mNext->mName, "File139.txt");
	EXPECT_EQ(many->mChildDirs->mName, "Dir139/");
}

TEST(ZipPackage, SkipsNamesThatCouldLeaveTheArchiveRoot) {
	TempDir dir;
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("../escape.txt", "x")
		.Add("data/../../escape2.txt", "x")
		.Add("//etc/twice.txt", "x")
		.Add("win\\back.txt", "x")
		.Add("./dot.txt", "x")
		.Add("a//double.txt", "x")
		.Add(std::string("nul\0.txt", 8), "x")
		.Add("/rooted/one.txt", "kept")
		.Add("C:/drive.txt", "kept")
		.Add("c:drive2.txt", "kept")
		.Add("ok/fine..name.txt", "kept")
		.Add("..hidden", "kept")
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);

	const QXVfsZipDirEntry* root = package->GetRoot();
	std::set<std::string> dirs;
	std::set<std::string> files;
	for (const QXVfsZipDirEntry* d = root->mChildDirs; d; d = d->mNext) dirs.insert(d->mName);
	for (const QXVfsZipFileEntry* f = root->mChildFiles; f; f = f->mNext) files.insert(f->mName);
	// one leading '/' is dropped; ':' is an ordinary character
	EXPECT_EQ(dirs, (std::set<std::string>{"C:/", "ok/", "rooted/"}));
	EXPECT_EQ(files, (std::set<std::string>{"..hidden", "c:drive2.txt"}));
	EXPECT_EQ(ReadEntry(*package, "ok/fine..name.txt"), "kept");
	EXPECT_EQ(ReadEntry(*package, "rooted/one.txt"), "kept");
	EXPECT_EQ(ReadEntry(*package, "c:/DRIVE.txt"), "kept");
}

// Past 65,535 entries the end record holds a placeholder count and the real
// one sits in the ZIP64 end record.
TEST(ZipPackage, CountsEntriesPast65535FromTheZip64Record) {
	ZipBuilder builder;
	char name[16];
	for (int i = 0; i < 70000; ++i) {
		snprintf(name, sizeof name, "d/f%05d", i);
		builder.Add(name, std::to_string(i));
	}
	TempDir dir;
	const std::string path = dir.Write("many.zip", builder.Zip64().Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	size_t count = 0;
	for (const QXVfsZipFileEntry* f = package->FindDir("d/")->mChildFiles; f; f = f->mNext) ++count;
	EXPECT_EQ(count, 70000u);
	EXPECT_EQ(ReadEntry(*package, "d/f00000"), "0");
	EXPECT_EQ(ReadEntry(*package, "D/F69999"), "69999");
}

// What python's zipfile writes past 4 GB, made small by lowering its limits:
// sizes and offsets in ZIP64 extra fields of the central directory, the
// count and the directory's place in a ZIP64 end record.
const char* const kPythonZip64 = R"PY(
import sys, zipfile
zipfile.ZIP64_LIMIT = 100
zipfile.ZIP_FILECOUNT_LIMIT = 2
data = eval(sys.argv[2])
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name, text, method in data:
        z.writestr(name, text, compress_type=method)
    with z.open("forced.txt", "w", force_zip64=True) as f:
        f.write(b"forced " * 3000)
)PY";

TEST(ZipPackage, ReadsZip64RecordsAndRefusesEntriesItCannotRead) {
	TempDir dir;
	const std::string script = dir.Write("zip64.py", kPythonZip64);
	const std::string path = dir.Path() + "zip64.zip";
	const std::string entries = "[('a.txt', 'a' * 50, 0), ('big.txt', b'hello ' * 5000, 8), "
		"('stored.txt', b'stored ' * 2000, 0), ('late.txt', b'late ' * 100, 8)]";
	ASSERT_EQ(RunCommand("python3 " + script + " " + path + " \"" + entries + "\""), 0);
	ASSERT_EQ(RunCommand("unzip -tqq " + path), 0);
	std::string archive = ReadHostFile(path);
	ASSERT_NE(archive.find("PK\x06\x06"), std::string::npos) << "expected a ZIP64 end record";

	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	auto repeat = [](const std::string& text, int count) {
		std::string out;
		for (int i = 0; i < count; ++i) out += text;
		return out;
	};
	EXPECT_EQ(ReadEntry(*package, "a.txt"), std::string(50, 'a'));
	EXPECT_EQ(ReadEntry(*package, "big.txt"), repeat("hello ", 5000));
	EXPECT_EQ(ReadEntry(*package, "stored.txt"), repeat("stored ", 2000));
	EXPECT_EQ(ReadEntry(*package, "late.txt"), repeat("late ", 100));
	EXPECT_EQ(ReadEntry(*package, "forced.txt"), repeat("forced ", 3000));

	// an entry of 5 GB by its ZIP64 extra field: the archive is refused,
	// not mounted with an entry that cannot be read
	size_t header = archive.find("PK\x01\x02");
	while (header != std::string::npos && archive.compare(header + 46, 7, "big.txt") != 0) {
		header = archive.find(std::string("PK\x01\x02", 4), header + 4);
	}
	ASSERT_NE(header, std::string::npos);
	ASSERT_EQ(QXVfsZipU16(reinterpret_cast<const uint8_t*>(archive.data()) + header + 46 + 7), 1u) << "the ZIP64 extra field";
	PutU32(archive, header + 46 + 7 + 4, 0);
	PutU32(archive, header + 46 + 7 + 8, 5);
	EXPECT_FALSE(OpenPackage(dir.Write("huge.zip", archive)));
	// one too short for the values it must hold is damage
	PutU16(archive, header + 46 + 7 + 2, 4);
	EXPECT_FALSE(OpenPackage(dir.Write("short.zip", archive)));
}

TEST(ZipReader, SmallEntriesLoadWholeAndLargerOnesStream) {
	TempDir dir;
	const std::string at = PatternText(8192);
	const std::string over = PatternText(8193, 2);
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("stored8192", at)
		.Add("stored8193", over)
		.Add("deflated8192", at, ZipBuilder::kDeflated)
		.Add("deflated8193", over, ZipBuilder::kDeflated)
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	struct Case {
		const char* name;
		bool whole;
		const std::string& data;
	};
	for (const Case& c : {Case{"stored8192", true, at}, Case{"stored8193", false, over},
		     Case{"deflated8192", true, at}, Case{"deflated8193", false, over}}) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, c.name));
		ASSERT_TRUE(reader);
		EXPECT_EQ(reader->IsWhole(), c.whole);
		EXPECT_EQ(ReadEntry(*reader), c.data);
		EXPECT_TRUE(reader->AtEnd());
	}
}

TEST(ZipReader, SeeksAnywhereInStreamedEntries) {
	TempDir dir;
	const std::string text = PatternText(30000);
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("stored.txt", text)
		.Add("deflated.txt", text, ZipBuilder::kDeflated)
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	for (const char* name : {"stored.txt", "deflated.txt"}) {
		SCOPED_TRACE(name);
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, name));
		ASSERT_TRUE(reader);
		EXPECT_EQ(ReadEntry(*reader, 4096), text);

		// back to the start after the last block: inflation starts over
		ASSERT_EQ(reader->Seek(0, SEEK_SET), 0);
		EXPECT_EQ(ReadEntry(*reader, 333), text);

		// forward, backward and alternating between neighbouring blocks
		const int64_t positions[] = {25000, 100, 2047, 2048, 4095, 2040, 29999, 1};
		for (int64_t position : positions) {
			ASSERT_EQ(reader->Seek(position, SEEK_SET), 0);
			char buffer[20];
			const size_t got = reader->Read(buffer, sizeof buffer);
			EXPECT_EQ(std::string(buffer, got), text.substr(static_cast<size_t>(position), sizeof buffer)) << position;
		}
		// a long read that starts inside a cached block and runs on past it
		ASSERT_EQ(reader->Seek(2040, SEEK_SET), 0);
		char small[20];
		ASSERT_EQ(reader->Read(small, sizeof small), sizeof small);
		std::string bigRead(9000, '\0');
		ASSERT_EQ(reader->Read(&bigRead[0], bigRead.size()), bigRead.size());
		EXPECT_EQ(bigRead, text.substr(2060, 9000));
		EXPECT_EQ(reader->Tell(), 11060u);

		ASSERT_EQ(reader->Seek(-10, SEEK_END), 0);
		EXPECT_EQ(reader->Tell(), 29990u);
		ASSERT_EQ(reader->Seek(-5, SEEK_CUR), 0);
		EXPECT_EQ(ReadEntry(*reader), text.substr(29985));
	}
}

// As on a host file: a seek past the end succeeds and reads find nothing
// there; one before the start fails and leaves the cursor where it was.
TEST(ZipReader, SeeksGoPastTheEndButNotBeforeTheStart) {
	TempDir dir;
	const std::string text = PatternText(31894);
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("ten", "0123456789")
		.Add("stored", text)
		.Add("deflated", text, ZipBuilder::kDeflated)
		.Add("empty", "")
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);

	for (const auto& [name, data] : {std::pair<const char*, std::string>{"ten", "0123456789"}, {"stored", text},
		     {"deflated", text}}) {
		SCOPED_TRACE(name);
		const uint64_t size = data.size();
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, name));
		ASSERT_TRUE(reader);
		EXPECT_EQ(reader->Seek(size, SEEK_SET), 0);
		EXPECT_TRUE(reader->AtEnd());
		EXPECT_EQ(reader->Seek(3, SEEK_SET), 0);
		EXPECT_EQ(reader->Seek(-4, SEEK_CUR), -1);
		EXPECT_EQ(reader->Seek(-1, SEEK_SET), -1);
		EXPECT_EQ(reader->Tell(), 3u);

		char buffer[12];
		EXPECT_EQ(reader->Seek(size + 106, SEEK_SET), 0);
		EXPECT_EQ(reader->Tell(), size + 106);
		EXPECT_EQ(reader->Read(buffer, sizeof buffer), 0u);
		EXPECT_EQ(reader->Tell(), size + 106) << "a read past the end moves nothing";
		EXPECT_EQ(reader->Seek(1, SEEK_END), 0);
		EXPECT_EQ(reader->Tell(), size + 1);
		EXPECT_EQ(reader->Seek(int64_t{1} << 40, SEEK_SET), 0);
		EXPECT_EQ(reader->Tell(), uint64_t{1} << 40);
		EXPECT_EQ(reader->Read(buffer, sizeof buffer), 0u);

		ASSERT_EQ(reader->Seek(size + 2, SEEK_SET), 0);
		ASSERT_EQ(reader->Seek(-10, SEEK_CUR), 0);
		ASSERT_EQ(reader->Read(buffer, sizeof buffer), 8u);
		EXPECT_EQ(std::string(buffer, 8), data.substr(size - 8));
		EXPECT_EQ(reader->Seek(7, 99), 0) << "an unknown origin seeks to the start";
		EXPECT_EQ(reader->Tell(), 0u);
	}

	std::unique_ptr<QXVfsZipReader> empty(QXVfsZipReader::Open(*package, "empty"));
	ASSERT_TRUE(empty);
	EXPECT_TRUE(empty->AtEnd());
	char byte;
	EXPECT_EQ(empty->Read(&byte, 1), 0u);
}

// Seeks in a deflated entry cost no more than the bytes between, or one
// inflation from the nearest copy of the inflater: never again from the
// start. Each pattern gives the entry's bytes and inflates at most what it
// states.
TEST(ZipReader, SeeksInADeflatedEntryInflateLittleAgain) {
	TempDir dir;
	const std::string text = PatternText(2 << 20, 5);
	const std::string path = dir.Write("a.zip", ZipBuilder().Add("big", text, ZipBuilder::kDeflated).Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	const uint64_t size = text.size();
	const uint64_t spacing = QXVfsZipReader::kCheckpointSpacing;
	const uint64_t cached = QXVfsZipReader::kInflatedBlocks * QXVfsZipReader::kBlockSize;

	// reads of a length at positions; the bytes read in all and the most
	// that may be inflated for them
	struct Pattern {
		const char* name;
		std::vector<std::pair<uint64_t, size_t>> reads;
		uint64_t mostInflated;
	};
	std::vector<Pattern> patterns;
	Pattern skip {"read 4, skip 4", {}, size};
	for (uint64_t at = 0; at < size; at += 8) skip.reads.push_back({at, 4});
	patterns.push_back(skip);
	// what a stdio buffer over the entry asks for after each skip past it:
	// its block again from a little further on
	Pattern refill {"a buffer's block again, a little further on", {}, size};
	for (uint64_t at = 0; at + 8200 < size; at += 8192) {
		refill.reads.push_back({at, 8192});
		refill.reads.push_back({at + 8, 8192});
	}
	patterns.push_back(refill);
	Pattern back {"ahead 200 KB, back 100 KB", {}, 0};
	for (uint64_t at = 0; at + 200000 < size; at += 100000) {
		back.reads.push_back({at + 200000, 100});
		back.reads.push_back({at + 100000, 100});
	}
	back.mostInflated = size + (back.reads.size() / 2) * (spacing + 100000 + cached);
	patterns.push_back(back);
	Pattern fromTheEnd {"from the end backwards, 64 KiB at a time", {}, 0};
	for (uint64_t at = size - 1000; at > 65536; at -= 65536) fromTheEnd.reads.push_back({at, 1000});
	fromTheEnd.mostInflated = size + fromTheEnd.reads.size() * (spacing + cached);
	patterns.push_back(fromTheEnd);

	for (const Pattern& pattern : patterns) {
		SCOPED_TRACE(pattern.name);
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, "big"));
		ASSERT_TRUE(reader);
		std::string buffer;
		for (const auto& [at, length] : pattern.reads) {
			buffer.assign(length, '\0');
			ASSERT_EQ(reader->Seek(static_cast<int64_t>(at), SEEK_SET), 0);
			ASSERT_EQ(reader->Read(&buffer[0], length), length) << at;
			ASSERT_EQ(buffer, text.substr(at, length)) << at;
		}
		EXPECT_LE(reader->GetInflatedBytes(), pattern.mostInflated);
	}
}

TEST(ZipReader, PushedBackBytesComeFirstAndASeekDropsThem) {
	TempDir dir;
	const std::string text = PatternText(40);
	const std::string path = dir.Write("a.zip", ZipBuilder().Add("t", text).Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, "t"));
	ASSERT_TRUE(reader);

	EXPECT_EQ(reader->UngetChar('x'), -1) << "nothing to push back at position 0";
	ASSERT_EQ(reader->Seek(0, SEEK_END), 0);
	for (int i = 0; i < 32; ++i) ASSERT_EQ(reader->UngetChar('a' + i % 26), 0);
	EXPECT_EQ(reader->UngetChar('!'), -1);
	EXPECT_EQ(reader->Tell(), 8u);

	char buffer[3];
	ASSERT_EQ(reader->Read(buffer, 3), 3u);
	EXPECT_EQ(std::string(buffer, 3), "fed") << "the last pushed comes first";
	EXPECT_EQ(reader->Tell(), 11u);

	ASSERT_EQ(reader->Seek(0, SEEK_CUR), 0);
	ASSERT_EQ(reader->Read(buffer, 3), 3u);
	EXPECT_EQ(std::string(buffer, 3), text.substr(11, 3));
}

namespace {

// A fixed walk of positions over an entry, forward and back, far and near.
std::vector<uint64_t> SeekPositions(uint64_t size, int count) {
	std::vector<uint64_t> positions = {size - 4, 0, size / 2, size - 70000, 70000, size - 5};
	uint32_t state = 11;
	while (positions.size() < static_cast<size_t>(count)) {
		state = state * 1103515245u + 12345u;
		positions.push_back((uint64_t{state} << 8 | state >> 24) % (size - 4));
	}
	return positions;
}

} // namespace

// A seek either way goes on from the nearest copy of the inflater at or
// before its target, and copies stay one spacing apart however large the
// entry: a seek and a read of 4 bytes inflate at most one spacing and a run.
TEST(ZipReader, EverySeekInflatesAtMostOneSpacing) {
	TempDir dir;
	const std::string small = PatternText(1 << 20, 3);
	// past 16 MB, where copies once spread apart to keep their number
	const std::string large = PatternText((16 << 20) + 200000, 4);
	const std::string path = dir.Write("a.zip", ZipBuilder()
		.Add("small", small, ZipBuilder::kDeflated)
		.Add("large", large, ZipBuilder::kDeflated)
		.Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	const uint64_t most = QXVfsZipReader::kCheckpointSpacing + QXVfsZipReader::kRunBlocks * QXVfsZipReader::kBlockSize;
	for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"small", small}, {"large", large}}) {
		SCOPED_TRACE(name);
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, name));
		ASSERT_TRUE(reader);
		std::string through(text.size(), '\0');
		ASSERT_EQ(reader->Read(&through[0], through.size()), text.size());
		for (const uint64_t at : SeekPositions(text.size(), 80)) {
			const uint64_t before = reader->GetInflatedBytes();
			char buffer[4];
			ASSERT_EQ(reader->Seek(static_cast<int64_t>(at), SEEK_SET), 0);
			ASSERT_EQ(reader->Read(buffer, sizeof buffer), sizeof buffer) << at;
			ASSERT_EQ(std::string(buffer, 4), text.substr(at, 4)) << at;
			EXPECT_LE(reader->GetInflatedBytes() - before, most) << "a seek to " << at;
		}
	}
}

// The copies of all readers stay within the process's budget and each
// reader's within its own; the least useful go first, so what is left
// still serves every seek, and closing gives all back.
TEST(ZipReader, CopiesOfTheInflaterStayWithinTheirBudgets) {
	TempDir dir;
	const std::string text = PatternText(1 << 20, 6);
	const std::string path = dir.Write("a.zip", ZipBuilder().Add("e", text, ZipBuilder::kDeflated).Build());
	auto package = OpenPackage(path);
	ASSERT_TRUE(package);
	const size_t cost = QXVfsZipReader::kCheckpointCost;
	QXVfsZipReader::SetCheckpointBudgets(10 * cost, 6 * cost);
	std::vector<std::unique_ptr<QXVfsZipReader>> readers;
	for (int i = 0; i < 4; ++i) {
		readers.emplace_back(QXVfsZipReader::Open(*package, "e"));
		ASSERT_TRUE(readers.back());
		EXPECT_EQ(ReadEntry(*readers.back(), 5000), text);
		EXPECT_LE(readers.back()->GetCheckpointCount(), 6u);
		EXPECT_LE(QXVfsZipReader::GetCheckpointBytes(), 10 * cost);
	}
	EXPECT_EQ(QXVfsZipReader::GetCheckpointBytes(), 10 * cost) << "the budget is used";
	// a reader left with few copies still seeks right, from what it has
	for (auto& reader : readers) {
		for (const uint64_t at : SeekPositions(text.size(), 12)) {
			char buffer[100];
			ASSERT_EQ(reader->Seek(static_cast<int64_t>(at), SEEK_SET), 0);
			const size_t got = reader->Read(buffer, sizeof buffer);
			ASSERT_EQ(std::string(buffer, got), text.substr(at, 100)) << at;
		}
	}
	readers.clear();
	EXPECT_EQ(QXVfsZipReader::GetCheckpointBytes(), 0u);
	QXVfsZipReader::SetCheckpointBudgets(0, 0);
}

// A long read inflates into the caller's buffer in steps of a spacing, and
// reads of a few blocks each take one step: not a call per small block.
TEST(ZipReader, LongReadsInflateInLargeSteps) {
	TempDir dir;
	const std::string text = PatternText(1 << 20, 8);
	ZipBuilder::Layout layout;
	const std::string archive = ZipBuilder().Add("e", text, ZipBuilder::kDeflated).Build(&layout);
	auto package = OpenPackage(dir.Write("a.zip", archive));
	ASSERT_TRUE(package);
	const uint64_t refills = layout.centralDirectory / QXVfsZipReader::kInputBufferSize + 1;
	std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, "e"));
	ASSERT_TRUE(reader);
	std::string whole(text.size(), '\0');
	ASSERT_EQ(reader->Read(&whole[0], whole.size()), text.size());
	EXPECT_EQ(whole, text);
	EXPECT_LE(reader->GetInflateCalls(), text.size() / QXVfsZipReader::kCheckpointSpacing + refills + 1);

	std::unique_ptr<QXVfsZipReader> pieces(QXVfsZipReader::Open(*package, "e"));
	ASSERT_TRUE(pieces);
	EXPECT_EQ(ReadEntry(*pieces, 8192), text);
	EXPECT_LE(pieces->GetInflateCalls(), text.size() / 8192 + refills + 1);
}

// Every size about the reader's limits (the whole-read limit, a block, the
// 32 KiB cache, the spacing of the copies), stored and deflated, read in
// pieces that cross them, sought to either side of each, and by two
// readers at once: always the bytes of the plain file.
TEST(ZipReader, ReadsEverySizeAboutItsLimitsAsThePlainBytes) {
	const size_t block = QXVfsZipReader::kBlockSize;
	const size_t window = QXVfsZipReader::kInflatedBlocks * block;
	const size_t spacing = QXVfsZipReader::kCheckpointSpacing;
	const size_t whole = QXVfsZipReader::kWholeLimit;
	std::vector<size_t> boundaries = {block, whole, window, spacing, 2 * spacing, 4 * spacing};
	std::vector<size_t> sizes = {0, 1, 4 * spacing + 3 * block + 17};
	for (const size_t boundary : boundaries) {
		for (const size_t size : {boundary - 1, boundary, boundary + 1}) sizes.push_back(size);
	}
	ZipBuilder builder;
	for (const size_t size : sizes) {
		const std::string text = PatternText(size, static_cast<uint32_t>(size));
		builder.Add("s" + std::to_string(size), text);
		builder.Add("d" + std::to_string(size), text, ZipBuilder::kDeflated);
	}
	TempDir dir;
	auto package = OpenPackage(dir.Write("a.zip", builder.Build()));
	ASSERT_TRUE(package);
	for (const size_t size : sizes) {
		const std::string text = PatternText(size, static_cast<uint32_t>(size));
		for (const char* kind : {"s", "d"}) {
			const std::string name = kind + std::to_string(size);
			SCOPED_TRACE(name);
			for (const size_t piece : {size_t{1000}, block, 4 * block + 1, size + 1}) {
				std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, name.c_str()));
				ASSERT_TRUE(reader);
				ASSERT_EQ(ReadEntry(*reader, piece), text) << "in pieces of " << piece;
			}
			std::unique_ptr<QXVfsZipReader> seeker(QXVfsZipReader::Open(*package, name.c_str()));
			std::unique_ptr<QXVfsZipReader> other(QXVfsZipReader::Open(*package, name.c_str()));
			ASSERT_TRUE(seeker && other);
			std::string forward;
			char buffer[4 * 2048 + 100];
			for (auto it = boundaries.rbegin(); it != boundaries.rend(); ++it) {
				for (const size_t at : {*it - 1, *it, *it + 1}) {
					if (at > size) continue;
					ASSERT_EQ(seeker->Seek(static_cast<int64_t>(at), SEEK_SET), 0);
					const size_t got = seeker->Read(buffer, sizeof buffer);
					ASSERT_EQ(std::string(buffer, got), text.substr(at, sizeof buffer)) << "at " << at;
					// the other reader goes on in order meanwhile
					const size_t more = other->Read(buffer, 3000);
					forward.append(buffer, more);
				}
			}
			forward += ReadEntry(*other);
			EXPECT_EQ(forward, text) << "the second reader";
		}
	}
}
