#include "kivo-util/KIVODataBufferStream.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"
#include "qx-util/FileFixtures.h"

#include <gtest/gtest.h>

#include <string>

// A stream holds the buffer only for each call: a worker saving that buffer
// goes on while the stream stays open, so collecting the task thread (which
// joins its worker) returns. With the lock kept across calls the join waited
// on the worker and the worker on this thread, for ever.
TEST(DataBufferStream, ATaskThreadSavingABufferHeldOpenByAStreamCanBeCollected) {
	TempDir dir;
	const std::string saved = dir.Path() + "saved.bin";
	RunOrEndProcess([&] {
		KIVOTestContext context;
		AKUUtilSetupContext();
		EXPECT_EQ(context.Run("buffer = KIVODataBuffer.new()\n"
							  "buffer:setString('abc')\n"
							  "stream = KIVODataBufferStream.new()\n"
							  "assert(stream:open(buffer))\n"
							  "assert(stream:readU8() == 97)\n"
							  "local worker = KIVOTaskThread.new()\n"
							  "buffer:saveAsync('" + saved + "', worker, nil)\n"
							  "worker = nil\n"
							  "collectgarbage()\n"
							  "collectgarbage()\n"
							  "assert(stream:readU8() == 98)\n"
							  "stream:seek(0)\n"
							  "stream:write('x')\n"),
			0);
	}, "collecting the task thread never returned");
	EXPECT_EQ(ReadHostFile(saved), "abc");
}

// Each read or write sees the bytes as the buffer holds them at that call:
// they may be replaced between calls, and a cursor past the new end reads
// nothing and writes nothing.
TEST(DataBufferStream, ReadsAndWritesFollowTheBufferBetweenCalls) {
	KIVOTestContext context;
	KIVODataBuffer* buffer = new KIVODataBuffer();
	buffer->AddRef();
	buffer->AssignBytes("abcdef", 6);
	KIVODataBufferStream* stream = new KIVODataBufferStream();
	stream->AddRef();
	ASSERT_TRUE(stream->Open(buffer));
	QXStream& bytes = *stream->GetQXStream();
	char read[8];
	EXPECT_EQ(bytes.ReadBytes(read, 2), 2u);

	ASSERT_TRUE(buffer->AssignBytes("0123456789", 10));
	EXPECT_EQ(bytes.GetLength(), 10u);
	EXPECT_EQ(bytes.ReadBytes(read, 3), 3u);
	EXPECT_EQ(std::string(read, 3), "234");
	EXPECT_EQ(bytes.WriteBytes("xy", 2), 2u);

	ASSERT_TRUE(buffer->AssignBytes("abc", 3));
	EXPECT_EQ(bytes.ReadBytes(read, 1), 0u);
	EXPECT_EQ(bytes.WriteBytes("z", 1), 0u);
	bytes.SetCursor(1);
	EXPECT_EQ(bytes.WriteBytes("BCD", 3), 2u);
	stream->Close();

	void* contents = nullptr;
	size_t size = 0;
	ASSERT_TRUE(buffer->LockBytes(&contents, &size));
	EXPECT_EQ(std::string(static_cast<char*>(contents), size), "aBC");
	buffer->UnlockBytes();
	stream->DropRef();
	buffer->DropRef();
}

TEST(DataBufferStream, AContextTornDownWithStreamsOpenFreesEverythingOnce) {
	KIVOTestContext context;
	AKUUtilSetupContext();
	// streams and buffers reach each other in both orders of collection
	ASSERT_EQ(context.Run("keep = {}\n"
						  "for i = 1, 20 do\n"
						  "  local buffer = KIVODataBuffer.new()\n"
						  "  buffer:setString(string.rep('x', i))\n"
						  "  local stream = KIVODataBufferStream.new()\n"
						  "  stream:open(buffer)\n"
						  "  keep[i] = (i % 2 == 0) and stream or buffer\n"
						  "end\n"),
		0);
	context.Destroy();
}
