#include "kivo-util/KIVODataBuffer.h"

#include "qx-util/FileFixtures.h"
#include "qx-util/QXBase64Reader.h"
#include "qx-util/QXBase64Writer.h"
#include "qx-util/QXDeflateWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string Contents(KIVODataBuffer& buffer) {
	void* bytes = nullptr;
	size_t size = 0;
	buffer.LockBytes(&bytes, &size);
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
	EXPECT_EQ(buffer.LockBytes(&bytes, &size), 0u);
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

TEST(DataBuffer, InflatingBytesThatAreNotDeflateDataStillSucceeds) {
	KIVODataBuffer buffer;
	Assign(buffer, "\xff\xff\xff not deflate data");
	EXPECT_TRUE(buffer.InflateBytes(-15));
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

TEST_F(DataBufferFiles, AMissingFileLeavesTheContentsAlone) {
	KIVODataBuffer buffer;
	Assign(buffer, "keep me");
	EXPECT_FALSE(buffer.LoadFromFile("no/such/file"));
	EXPECT_EQ(Contents(buffer), "keep me");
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
