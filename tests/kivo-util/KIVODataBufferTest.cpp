#include "kivo-util/KIVODataBuffer.h"

#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"
#include "qx-util/FileFixtures.h"
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXDeflateWriter.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Contents(KIVODataBuffer& buffer) {
	void* bytes = nullptr;
	size_t size = 0;
	EXPECT_TRUE(buffer.LockBytes(&bytes, &size));
	std::string text(static_cast<const char*>(bytes), size);
	buffer.UnlockBytes();
	return text;
}

void Assign(KIVODataBuffer& buffer, const std::string& text) {
	buffer.AssignBytes(text.data(), text.size());
}

} // namespace

TEST(DataBuffer, AssignsLendsAndClearsBytes) {
	KIVODataBuffer buffer;
	void* bytes = reinterpret_cast<void*>(1);
	size_t size = 99;
	EXPECT_TRUE(buffer.LockBytes(&bytes, &size));
	EXPECT_EQ(bytes, nullptr);
	EXPECT_EQ(size, 0u);
	buffer.UnlockBytes();

	const std::string withZeros("a\0b\0c", 5);
	Assign(buffer, withZeros);
	EXPECT_EQ(Contents(buffer), withZeros);

	Assign(buffer, "xy");
	EXPECT_EQ(Contents(buffer), "xy");

	buffer.Clear();
	EXPECT_EQ(Contents(buffer), "");
}

TEST(DataBuffer, EncodeThenDecodeRestoresTheBytes) {
	KIVODataBuffer buffer;
	Assign(buffer, "any carnal pleasure");

	QXBase64Writer encoder;
	EXPECT_TRUE(buffer.EncodeThrough(encoder));
	EXPECT_EQ(Contents(buffer), "YW55IGNhcm5hbCBwbGVhc3VyZQ==");

	QXBase64Reader decoder;
	EXPECT_TRUE(buffer.DecodeThrough(decoder));
	EXPECT_EQ(Contents(buffer), "any carnal pleasure");
}

TEST(DataBuffer, DeflatedBytesInflateBackAcrossManyChunks) {
	std::string text;
	for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";

	KIVODataBuffer buffer;
	Assign(buffer, text);
	QXDeflateWriter deflater;
	deflater.SetWindowBits(-15);
	buffer.EncodeThrough(deflater);
	EXPECT_LT(Contents(buffer).size(), text.size() / 2);

	EXPECT_TRUE(buffer.InflateBytes(-15));
	EXPECT_EQ(Contents(buffer), text);
}

TEST(DataBuffer, DeflatingNothingLeavesAnEmptyFinalBlock) {
	KIVODataBuffer buffer;
	QXDeflateWriter deflater;
	deflater.SetWindowBits(-15);
	buffer.EncodeThrough(deflater);
	EXPECT_EQ(Contents(buffer), std::string("\x03\x00", 2));
}

TEST(DataBuffer, InputACodecRefusesKeepsTheBytesAndFails) {
	std::string cutShort;
	{
		KIVODataBuffer deflated;
		Assign(deflated, std::string(3000, 'x') + "tail");
		ASSERT_TRUE(deflated.Transcode(KIVODataBuffer::DEFLATE, 9, -15));
		cutShort = Contents(deflated);
		cutShort.resize(cutShort.size() - 2);
	}
	const struct {
		const char* name;
		KIVODataBuffer::Codec codec;
		std::string input;
		int level;
	} cases[] = {
		{ "not deflate data", KIVODataBuffer::INFLATE, "\xff\xff\xff not deflate data", 9 },
		{ "deflate data cut short", KIVODataBuffer::INFLATE, cutShort, 9 },
		{ "nothing to inflate", KIVODataBuffer::INFLATE, "", 9 },
		{ "base64 outside the alphabet", KIVODataBuffer::BASE64_DECODE, "YW55*GNh", 9 },
		{ "base64 padding inside", KIVODataBuffer::BASE64_DECODE, "YQ==YWJj", 9 },
		{ "base64 one character over", KIVODataBuffer::BASE64_DECODE, "YWJjY", 9 },
		{ "base64 lines", KIVODataBuffer::BASE64_DECODE, "YWJj\nYWJj", 9 },
		{ "hex odd length", KIVODataBuffer::HEX_DECODE, "414", 9 },
		{ "hex non-digit", KIVODataBuffer::HEX_DECODE, "4g", 9 },
		{ "deflate level zlib refuses", KIVODataBuffer::DEFLATE, "plain", 42 },
	};
	for (const auto& c : cases) {
		KIVODataBuffer buffer;
		Assign(buffer, c.input);
		EXPECT_FALSE(buffer.Transcode(c.codec, c.level, -15)) << c.name;
		EXPECT_EQ(Contents(buffer), c.input) << c.name;
	}
}

// Inflating takes memory twice over: the stream it inflates into, then the
// block the bytes end in. Running out of either fails the inflation and
// keeps the compressed bytes; it once reported success with the bytes cut
// short (as at 4 GiB, where the stream cannot grow either) or gone.
TEST(DataBuffer, InflatingPastAvailableMemoryKeepsTheBytesAndFails) {
	std::string text;
	for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + "\n";
	KIVODataBuffer deflated;
	Assign(deflated, text);
	ASSERT_TRUE(deflated.Transcode(KIVODataBuffer::DEFLATE, 9, -15));
	const std::string compressed = Contents(deflated);

	const struct {
		const char* name;
		size_t allowance;
	} cases[] = {
		{ "the inflating stream cannot grow", text.size() / 4 },
		{ "the final block cannot be had", text.size() + text.size() / 2 },
	};
	for (const auto& c : cases) {
		KIVODataBuffer buffer;
		Assign(buffer, compressed);
		qx_limit_allocations(c.allowance);
		const bool inflated = buffer.InflateBytes(-15);
		qx_limit_allocations(SIZE_MAX);
		EXPECT_FALSE(inflated) << c.name;
		EXPECT_EQ(Contents(buffer), compressed) << c.name;
	}
	KIVODataBuffer buffer;
	Assign(buffer, compressed);
	EXPECT_TRUE(buffer.InflateBytes(-15));
	EXPECT_EQ(Contents(buffer), text);
}

TEST(DataBuffer, TextForms) {
	const struct {
		KIVODataBuffer::Codec codec;
		std::string input;
		std::string output;
	} cases[] = {
		{ KIVODataBuffer::BASE64_DECODE, "YQ", "a" },
		{ KIVODataBuffer::BASE64_DECODE, "YWI=", "ab" },
		{ KIVODataBuffer::BASE64_DECODE, "+/8=", "\xfb\xff" },
		{ KIVODataBuffer::BASE64_DECODE, "", "" },
		{ KIVODataBuffer::HEX_DECODE, "4a6B00", std::string("Jk\0", 3) },
		{ KIVODataBuffer::HEX_ENCODE, std::string("\xff\0", 2), "ff00" },
		{ KIVODataBuffer::BASE64_ENCODE, "ab", "YWI=" },
	};
	for (const auto& c : cases) {
		KIVODataBuffer buffer;
		Assign(buffer, c.input);
		EXPECT_TRUE(buffer.Transcode(c.codec, 9, -15)) << c.input;
		EXPECT_EQ(Contents(buffer), c.output) << c.input;
	}
}

TEST(DataBuffer, CompressedExtensions) {
	const struct {
		const char* name;
		bool compressed;
	} cases[] = {
		{ "data.zip", true }, { "DATA.ZIP", true }, { "a.gz", true }, { "x.GZ", true }, { ".gz", false },
		{ "file.gzip", false }, { "zip", false }, { "gz", false }, { "file.txt", false }, { "", false },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(KIVODataBuffer::HasCompressedExtension(c.name), c.compressed) << c.name;
	}
}

using DataBufferFiles = FileTest;

TEST_F(DataBufferFiles, SavesIntoNewFoldersAndLoadsBack) {
	KIVODataBuffer buffer;
	const std::string bytes("saved\0bytes", 11);
	Assign(buffer, bytes);
	EXPECT_TRUE(buffer.SaveToFile("deep/folder/out.bin"));
	EXPECT_EQ(ReadFile("deep/folder/out.bin"), bytes);

	KIVODataBuffer loaded;
	EXPECT_TRUE(loaded.LoadFromFile("deep/folder/out.bin"));
	EXPECT_EQ(Contents(loaded), bytes);
}

// A 32-bit size once loaded such a file as its size modulo 4 GiB, reported
// whole. Sparse files: nothing is written to the disk.
TEST_F(DataBufferFiles, AFilePastFourGigabytesIsRefusedAndTheContentsKept) {
	const uint64_t fourGiB = uint64_t(1) << 32;
	for (const uint64_t size : { fourGiB + 3, fourGiB }) {
		MakeFile("huge.bin", "");
		ASSERT_EQ(truncate(Host("huge.bin").c_str(), static_cast<off_t>(size)), 0);
		KIVODataBuffer buffer;
		Assign(buffer, "keep me");
		EXPECT_FALSE(buffer.LoadFromFile("huge.bin")) << size;
		EXPECT_EQ(Contents(buffer), "keep me") << size;
	}
}

// A load asked to stop gives up between two reads: the stop is asked once
// per read, and the bytes stay as they were. Sparse: nothing on the disk.
TEST_F(DataBufferFiles, ALoadGivenUpBetweenReadsKeepsTheContents) {
	MakeFile("big.bin", "");
	ASSERT_EQ(truncate(Host("big.bin").c_str(), 64 << 20), 0);
	KIVODataBuffer buffer;
	Assign(buffer, "keep me");
	int asked = 0;
	EXPECT_FALSE(buffer.LoadFromFile("big.bin", [&asked] { return ++asked == 3; }));
	EXPECT_EQ(asked, 3);
	EXPECT_EQ(Contents(buffer), "keep me");
	EXPECT_TRUE(buffer.LoadFromFile("big.bin", [] { return false; }));
	void* bytes = nullptr;
	size_t size = 0;
	ASSERT_TRUE(buffer.LockBytes(&bytes, &size));
	buffer.UnlockBytes();
	EXPECT_EQ(size, size_t(64) << 20);
}

// A stop asked of the script (a signal's) ends its synchronous load
// between two reads, the contents kept, so that the script hears the stop
// in time. Asked here of another Lua thread, whose hook never fires, so
// that this one runs on to see the result.
TEST_F(DataBufferFiles, AStopAskedOfTheScriptEndsItsSynchronousLoad) {
	MakeFile("big.bin", "");
	ASSERT_EQ(truncate(Host("big.bin").c_str(), 64 << 20), 0);
	KIVOTestContext context;
	AKUUtilSetupContext();
	lua_State* stopped = lua_newthread(context.State());
	const int reference = luaL_ref(context.State(), LUA_REGISTRYINDEX);
	KIVOLuaInterrupt::SetMainState(stopped);
	KIVOLuaInterrupt::Interrupt();
	EXPECT_EQ(context.Run("buffer = KIVODataBuffer.new()\n"
						  "buffer:setString('keep me')\n"
						  "assert(buffer:load('big.bin') == false)\n"
						  "assert(buffer:getString() == 'keep me')\n"),
		0);
	KIVOLuaInterrupt::Clear();
	EXPECT_EQ(context.Run("assert(buffer:load('big.bin'))\n"
						  "assert(buffer:getSize() == 64 * 2^20)\n"),
		0);
	KIVOLuaInterrupt::SetMainState(nullptr);
	luaL_unref(context.State(), LUA_REGISTRYINDEX, reference);
}

TEST_F(DataBufferFiles, AMissingFileLeavesTheContentsAlone) {
	KIVODataBuffer buffer;
	Assign(buffer, "keep me");
	EXPECT_FALSE(buffer.LoadFromFile("no/such/file"));
	EXPECT_EQ(Contents(buffer), "keep me");
}

TEST_F(DataBufferFiles, AFolderIsNoFileToLoad) {
	MakeFolder("folder");
	KIVODataBuffer buffer;
	EXPECT_FALSE(buffer.LoadFromFile("folder"));
	void* bytes = nullptr;
	size_t size = 0;
	ASSERT_TRUE(buffer.LockBytes(&bytes, &size));
	buffer.UnlockBytes();
	EXPECT_EQ(size, 0u) << "no bytes that nobody read";
}

TEST_F(DataBufferFiles, AFailedSaveLeavesTheEarlierFileWhole) {
	MakeFile("keep.bin", "earlier contents");
	MakeFolder("folder");
	MakeFile("folder/inside.txt", "x");
	KIVODataBuffer buffer;
	Assign(buffer, std::string(64 * 1024, 'n'));

	// a folder cannot be replaced by a file
	EXPECT_FALSE(buffer.SaveToFile("folder"));
	EXPECT_EQ(ReadFile("folder/inside.txt"), "x");

	// the disk fills up (the file size limit stands in): the write comes up short
	signal(SIGXFSZ, SIG_IGN);
	const rlimit limit { 1024, 1024 };
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	EXPECT_FALSE(buffer.SaveToFile("keep.bin"));
	EXPECT_EQ(ReadFile("keep.bin"), "earlier contents");

	// nothing of the attempts is left beside the files
	size_t entries = 0;
	for (const auto& entry : std::filesystem::directory_iterator(mRoot)) {
		++entries;
		EXPECT_TRUE(entry.path().filename() == "keep.bin" || entry.path().filename() == "folder") << entry.path();
	}
	EXPECT_EQ(entries, 2u);
}

// A saved secret once came back readable by others (0644), a link was
// replaced by a plain file, and a name near the 255-byte limit failed for
// the longer temporary name beside it.
TEST_F(DataBufferFiles, SavingKeepsTheModeWritesThroughALinkAndTakesLongNames) {
	MakeFile("secret.bin", "old");
	chmod(Host("secret.bin").c_str(), 0600);
	symlink("secret.bin", Host("link").c_str());
	const std::string longName = std::string(250, 'n') + ".bin";
	MakeFile(longName, "old");

	KIVODataBuffer buffer;
	Assign(buffer, "new bytes");
	EXPECT_TRUE(buffer.SaveToFile("link"));
	EXPECT_TRUE(buffer.SaveToFile(longName.c_str()));

	struct stat info;
	ASSERT_EQ(lstat(Host("link").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	ASSERT_EQ(stat(Host("secret.bin").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_EQ(ReadFile("secret.bin"), "new bytes");
	EXPECT_EQ(ReadFile(longName), "new bytes");
}

TEST_F(DataBufferFiles, SavingReplacesAnExistingFile) {
	MakeFile("out.txt", "a much longer earlier text");
	KIVODataBuffer buffer;
	Assign(buffer, "short");
	EXPECT_TRUE(buffer.SaveToFile("out.txt"));
	EXPECT_EQ(ReadFile("out.txt"), "short");
	buffer.Clear();
	EXPECT_TRUE(buffer.SaveToFile("out.txt"));
	EXPECT_EQ(ReadFile("out.txt"), "");
}

TEST(DataBuffer, TheThreadHoldingTheLockIsRefusedInsteadOfHanging) {
	KIVODataBuffer buffer;
	Assign(buffer, "held");
	void* bytes = nullptr;
	size_t size = 0;
	ASSERT_TRUE(buffer.LockBytes(&bytes, &size));

	void* again = reinterpret_cast<void*>(1);
	EXPECT_FALSE(buffer.LockBytes(&again, &size));
	EXPECT_EQ(again, nullptr);
	EXPECT_FALSE(buffer.AssignBytes("x", 1));
	EXPECT_FALSE(buffer.Clear());
	EXPECT_FALSE(buffer.Transcode(KIVODataBuffer::BASE64_ENCODE, 9, -15));
	EXPECT_FALSE(buffer.SaveToFile("never-written.bin"));

	// another thread waits for the lock instead
	std::atomic<bool> assigned(false);
	std::thread other([&]() {
		buffer.AssignBytes("next", 4);
		assigned = true;
	});
	EXPECT_EQ(std::string(static_cast<const char*>(bytes), 4), "held");
	EXPECT_FALSE(assigned);
	buffer.UnlockBytes();
	other.join();
	EXPECT_EQ(Contents(buffer), "next");

	// an unlock without the lock does nothing
	buffer.UnlockBytes();
	EXPECT_EQ(Contents(buffer), "next");
}

TEST(LazyMutex, ConcurrentFirstUseSettlesOnOneNativeMutex) {
	for (int round = 0; round < 50; ++round) {
		KIVOLazyMutex mutex;
		int counter = 0;
		auto work = [&]() {
			for (int i = 0; i < 200; ++i) {
				mutex.Enter();
				++counter;
				mutex.Leave();
			}
		};
		std::thread a(work), b(work);
		a.join();
		b.join();
		EXPECT_EQ(counter, 400);
		EXPECT_NE(mutex.GetHandle(), nullptr);
	}
}

TEST(DataBuffer, AWorkerAndTheMainThreadSeeWholeContents) {
	KIVODataBuffer buffer;
	const std::string a(4096, 'a'), b(8192, 'b');
	std::thread writer([&]() {
		for (int i = 0; i < 200; ++i) Assign(buffer, (i % 2) ? a : b);
	});
	for (int i = 0; i < 200; ++i) {
		const std::string seen = Contents(buffer);
		EXPECT_TRUE(seen.empty() || seen == a || seen == b);
	}
	writer.join();
}

namespace {

// The buffer the test holds locked until a finalizer lets it go.
KIVODataBuffer* sHeldBuffer = nullptr;

int ReleaseHeldBuffer(lua_State*) {
	sHeldBuffer->UnlockBytes();
	return 0;
}

} // namespace

// getString pushes a string, which may run a collection, and so the
// finalizer of a dropped task thread, which joins its worker. The worker
// first waits for a buffer this thread holds (let go by a finalizer that runs
// just before the task thread's: Lua finalizes the newest first), then loads
// into the buffer being read. With the buffer locked through the push, the
// join waited on the worker and the worker on the lock, for ever.
TEST_F(DataBufferFiles, GetStringLetsTheLockGoBeforeItCollects) {
	MakeFile("held.bin", "held");
	MakeFile("read.bin", "loaded");
	RunOrEndProcess([&] {
		KIVOTestContext context;
		AKUUtilSetupContext();
		ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()\n"
							  "held = KIVODataBuffer.new()\n"
							  "buffer = KIVODataBuffer.new()\n"
							  "buffer:setString('bytes')\n"),
			0);
		sHeldBuffer = GlobalObject<KIVODataBuffer>("held");
		ASSERT_TRUE(sHeldBuffer->LockBytes(nullptr, nullptr));
		lua_register(context.State(), "releaseHeld", ReleaseHeldBuffer);
		EXPECT_EQ(context.Run("held:loadAsync('held.bin', worker, nil)\n"
							  "buffer:loadAsync('read.bin', worker, nil)\n"
							  "collectgarbage()\n"
							  "local release = newproxy(true)\n"
							  "getmetatable(release).__gc = releaseHeld\n"
							  "release, worker = nil, nil\n"
							  // the next allocation runs a whole cycle, finalizers included
							  "collectgarbage('setstepmul', 0)\n"
							  "collectgarbage('restart')\n"
							  "local read = buffer:getString()\n"
							  "collectgarbage('setstepmul', 200)\n"
							  "assert(read == 'bytes', read)\n"
							  "assert(buffer:getString() == 'loaded')\n"),
			0);
	}, "getString never returned");
}
