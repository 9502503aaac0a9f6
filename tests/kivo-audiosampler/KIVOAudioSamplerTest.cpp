#include "kivo-audiosampler/AKUAudioSampler.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/sim/AKUSim.h"
#include "platform/audio/AudioCaptureQueue.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

// The samples a test source repeats, as 16-bit values.
std::vector<int16_t>& SourceSamples() {
	static std::vector<int16_t> samples;
	return samples;
}

// Fills a buffer with the samples, big-endian, from its start.
void PatternSource(void*, unsigned char* bytes, uint32_t size) {
	const std::vector<int16_t>& samples = SourceSamples();
	for (uint32_t i = 0; i + 1 < size; i += 2) {
		const uint16_t value = static_cast<uint16_t>(samples[(i / 2) % samples.size()]);
		bytes[i] = static_cast<unsigned char>(value >> 8);
		bytes[i + 1] = static_cast<unsigned char>(value & 0xFF);
	}
}

// Each buffer one value throughout, the next buffer the next value.
std::atomic<uint16_t> sCounter { 0 };
void CountingSource(void*, unsigned char* bytes, uint32_t size) {
	const uint16_t value = ++sCounter;
	for (uint32_t i = 0; i + 1 < size; i += 2) {
		bytes[i] = static_cast<unsigned char>(value >> 8);
		bytes[i + 1] = static_cast<unsigned char>(value & 0xFF);
	}
}

class KIVOAudioSamplerTest : public testing::Test {
protected:
	KIVOAudioSamplerTest() {
		AKUSimSetupContext();
		AKUAudioSamplerSetupContext();
	}

	~KIVOAudioSamplerTest() override { AudioCaptureQueue::SetTestSource(nullptr, nullptr); }

	std::string Lua(const std::string& script) { return mContext.RunCaptured(script); }

	// Reads until a buffer comes, for a few seconds at most.
	std::string ReadWhenCaptured(const std::string& expression) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < deadline) {
			const std::string got = Lua("local v = " + expression + " if v then print(v) end");
			if (!got.empty()) return got;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return "nothing captured";
	}

	KIVOTestContext mContext;
};

TEST_F(KIVOAudioSamplerTest, PrepareBufferSizesSlotsFromRateChannelsAndSeconds) {
	SourceSamples() = {0};
	AudioCaptureQueue::SetTestSource(PatternSource, nullptr);
	EXPECT_EQ("bufsize:176400\n", Lua("s = KIVOAudioSampler.new() s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(1.0, 5)"));
	// with the type check on, the numbers are required
	const std::string refused = Lua("t = KIVOAudioSampler.new() t:setFrequency() t:setNumChannels() t:prepareBuffer()");
	EXPECT_EQ(std::string::npos, refused.find("bufsize")) << refused;
	KIVOLogMgr::Get()->SetTypeCheckLuaParams(false);
	EXPECT_EQ("bufsize:176400\n", Lua("t = KIVOAudioSampler.new() t:setFrequency() t:setNumChannels() t:prepareBuffer()"));
	// a second prepare starts afresh
	EXPECT_EQ("bufsize:882\n", Lua("s:setFrequency(44100) s:setNumChannels(1) s:prepareBuffer(0.01, 3)"));
}

TEST_F(KIVOAudioSamplerTest, SizesThatCannotHoldTheCaptureAreRefused) {
	SourceSamples() = {0};
	AudioCaptureQueue::SetTestSource(PatternSource, nullptr);
	const char* cases[] = {
		"s:setFrequency(4294967295) s:setNumChannels(2) s:prepareBuffer(1000000, 5)",
		"s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(100000, 5)",
		"s:setFrequency(0) s:setNumChannels(2) s:prepareBuffer(1, 5)",
		"s:setFrequency(44100) s:setNumChannels(0) s:prepareBuffer(1, 5)",
		"s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(0/0, 5)",
		"s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(-1, 5)",
		"s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(1, 0)",
		"s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(1, 4294967295)",
	};
	for (const char* script : cases) {
		EXPECT_EQ("invalid arg?", Lua(std::string("s = KIVOAudioSampler.new() ") + script)) << script;
		EXPECT_EQ("AudioQueueStart failed\nnil\n", Lua("s:start() print(s:read())")) << script;
	}
}

// Memory runs out at each allocation of the ring in turn: the slot table,
// the first slot, a later slot. The sampler is left with no ring to read.
TEST_F(KIVOAudioSamplerTest, APrepareWhoseRingCannotBeAllocatedLeavesNothingToRead) {
	SourceSamples() = {0};
	AudioCaptureQueue::SetTestSource(PatternSource, nullptr);
	// three slots of 882 bytes, and a table of three pointers first
	const size_t budgets[] = {0, 3 * sizeof(void*), 3 * sizeof(void*) + 882 + 100};
	for (size_t budget : budgets) {
		Lua("s = KIVOAudioSampler.new() s:setFrequency(44100) s:setNumChannels(1)");
		qx_limit_allocations(budget);
		EXPECT_EQ("bufsize:882\n", Lua("s:prepareBuffer(0.01, 3)")) << budget;
		qx_limit_allocations(SIZE_MAX);
		EXPECT_EQ("AudioQueueStart failed\nnil\tnil\n", Lua("s:start() print(s:read(), s:read('raw'))")) << budget;
		// a later prepare that can allocate works as before
		EXPECT_EQ("bufsize:882\n", Lua("s:prepareBuffer(0.01, 3) s:start()")) << budget;
		EXPECT_EQ("441\n", ReadWhenCaptured("s:read('short') v = v and #v")) << budget;
		Lua("s:stop() s = nil collectgarbage()");
	}
}

TEST_F(KIVOAudioSamplerTest, WithoutACaptureDeviceTheQueueIsNotMade) {
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	EXPECT_EQ("AudioQueueNewInput failed\nAudioQueueStart failed\nnil\n",
		Lua("s = KIVOAudioSampler.new() s:setFrequency(44100) s:setNumChannels(2) s:prepareBuffer(1, 5) s:start() print(s:read())"));
	EXPECT_EQ("", Lua("s:stop() s:pause() s:resume() s = nil collectgarbage()"));
}

TEST_F(KIVOAudioSamplerTest, ReadConvertsEachSampleToTheScaleAsked) {
	SourceSamples() = {-1, -256, 32767, -32768, 256};
	AudioCaptureQueue::SetTestSource(PatternSource, nullptr);
	Lua("s = KIVOAudioSampler.new() s:setFrequency(8000) s:setNumChannels(1) s:prepareBuffer(0.01, 4)");
	EXPECT_EQ("nil\n", Lua("print(s:read())"));
	Lua("s:start()");
	EXPECT_EQ("nil\n", Lua("print(s:read('words'))"));
	const struct {
		const char* format;
		const char* expected;
	} cases[] = {
		{"char", "80 0 -1 127 -128 1\n"},
		{"short", "80 -1 -256 32767 -32768 256\n"},
		{"float", "80 -3.0517578125e-05 -0.0078125 0.999969482421875 -1 0.0078125\n"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.expected, ReadWhenCaptured(std::string("s:read('") + c.format + "') v = v and string.format('%d %.17g %.17g %.17g %.17g %.17g', #v, v[1], v[2], v[3], v[4], v[5])"))
			<< c.format;
	}
	EXPECT_EQ("160 ff ff 00 ff ff\n", ReadWhenCaptured("s:read('raw') v = v and string.format('%d %02x %02x %02x %02x %02x', #v, v:byte(1, 5))"));
	// stopped, nothing new arrives; resume without start only sets the flag
	Lua("s:stop() repeat until not s:read() s:resume()");
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ("nil\n", Lua("print(s:read())"));
}

TEST_F(KIVOAudioSamplerTest, AFlatOutSourceNeverYieldsATornBuffer) {
	AudioCaptureQueue::SetTestSource(CountingSource, nullptr);
	Lua("s = KIVOAudioSampler.new() s:setFrequency(8000) s:setNumChannels(2) s:prepareBuffer(0.005, 3) s:start()");
	const std::string torn = Lua(R"(
		local reads, torn = 0, 0
		while reads < 3000 do
			local v = s:read('short')
			if v then
				reads = reads + 1
				for i = 2, #v do if v[i] ~= v[1] then torn = torn + 1 break end end
			end
		end
		print(torn))");
	EXPECT_EQ("0\n", torn);
	// a second prepare while recording closes the old queue before its ring goes
	EXPECT_EQ("bufsize:80\n", Lua("s:prepareBuffer(0.0025, 2) s:start()"));
	EXPECT_EQ("40\n", ReadWhenCaptured("s:read('short') v = v and #v"));
}

// SDL's disk driver reads the "microphone" from a file of raw samples.
TEST_F(KIVOAudioSamplerTest, CapturesFromTheDiskDriversInputFile) {
	TempDir dir;
	std::string bytes;
	for (int i = 0; i < 8000; ++i) bytes += std::string("\xff\xff\xff\x00\x7f\xff", 6);
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILEIN", dir.Write("mic.raw", bytes).c_str(), 1);
	setenv("SDL_DISKAUDIOFILE", (dir.Path() + "speaker.raw").c_str(), 1);
	setenv("SDL_DISKAUDIODELAY", "1", 1);
	EXPECT_EQ("bufsize:800\n", Lua("s = KIVOAudioSampler.new() s:setFrequency(8000) s:setNumChannels(1) s:prepareBuffer(0.05, 4) s:start()"));
	// the ring keeps the newest buffers, so where the file's cycle of three starts varies
	EXPECT_EQ("400 0 -1 127\n", ReadWhenCaptured(R"(s:read('char')
		if v then
			local seen = {}
			for i = 1, #v do
				if i > 1 and v[i] ~= ({[0] = -1, [-1] = 127, [127] = 0})[v[i - 1]] then v = 'out of cycle at ' .. i break end
				seen[v[i]] = true
			end
			if type(v) == 'table' then v = string.format('%d %s %s %s', #v, seen[0] and 0, seen[-1] and -1, seen[127] and 127) end
		end)"));
	Lua("s:stop()");
}

} // namespace

using KIVOAudioSamplerLog = FileTest;

// The sampler's messages go to the engine's log, wherever the log is kept.
TEST_F(KIVOAudioSamplerLog, MessagesGoToTheEnginesLog) {
	{
		KIVOTestContext context;
		AKUSimSetupContext();
		AKUAudioSamplerSetupContext();
		// no source: the queue is refused
		EXPECT_EQ(context.RunCaptured("KIVOLogMgr.openFile('sampler.log')\n"
									  "s = KIVOAudioSampler.new() s:setFrequency(8000) s:setNumChannels(1)\n"
									  "s:prepareBuffer(0.05, 2)\n"),
			"");
		SourceSamples() = {0};
		AudioCaptureQueue::SetTestSource(PatternSource, nullptr);
		EXPECT_EQ(context.RunCaptured("s:prepareBuffer(0.05, 2) s:prepareBuffer(-1, 2) KIVOLogMgr.closeFile()"), "");
		AudioCaptureQueue::SetTestSource(nullptr, nullptr);
	}
	EXPECT_EQ(ReadFile("sampler.log"), "AudioQueueNewInput failed\nbufsize:800\ninvalid arg?");
}
