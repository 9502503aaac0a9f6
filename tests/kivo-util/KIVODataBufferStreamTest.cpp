#include "kivo-util/KIVODataBufferStream.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

TEST(DataBufferStream, AWorkerWaitsUntilTheStreamIsClosed) {
	KIVOTestContext context;
	KIVODataBuffer* buffer = new KIVODataBuffer();
	buffer->AddRef();
	buffer->AssignBytes("abc", 3);
	KIVODataBufferStream* stream = new KIVODataBufferStream();
	stream->AddRef();
	ASSERT_TRUE(stream->Open(buffer));
	// this thread holds the buffer: a second open is refused, not a deadlock
	KIVODataBufferStream other;
	EXPECT_FALSE(other.Open(buffer));

	std::atomic<bool> loaded(false);
	std::thread worker([&]() {
		buffer->AssignBytes("worker bytes", 12);
		loaded = true;
	});
	char bytes[3];
	EXPECT_EQ(stream->GetQXStream()->ReadBytes(bytes, 3), 3u);
	EXPECT_EQ(std::string(bytes, 3), "abc");
	EXPECT_FALSE(loaded);
	stream->Close();
	worker.join();
	EXPECT_TRUE(loaded);
	void* contents = nullptr;
	size_t size = 0;
	ASSERT_TRUE(buffer->LockBytes(&contents, &size));
	EXPECT_EQ(std::string(static_cast<char*>(contents), size), "worker bytes");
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
