// Sound files, against libsndfile reading the same bytes. The engine walks
// the chunks of a RIFF, RIFX, RF64 or AIFF file before it lets libsndfile
// read them; a file it opens must give what libsndfile alone gives (the
// channels, the frames, every sample), and a file libsndfile alone opens
// must open, but for the differences kept on purpose:
//  - a chunk before the sound data that runs past the end of the file
//    refuses the file (libsndfile may read on into nothing), when
//    libsndfile's log of the header shows it read that chunk too (its
//    name, or its position where it resynchronised);
//  - a file whose list members make libsndfile read for ever is refused
//    (so libsndfile alone reads a file the walk refused in a child
//    process, one for many files, counted as looping past a bound of reads,
//    a twentieth of a second of processor time or two seconds),
//    and so is one
//    where a member's size steps libsndfile's reading back (a size of 2 GiB
//    or more in its log of the list), though it may find its way out;
//  - more than 64 channels, or no sample rate, refuses the file.
// Half the mutations set the size of a list or of a list's member near the
// list's end, near what wraps a 32-bit count of the list, or small: where
// the walk and libsndfile part ways, and random edits seldom go.
#include "FuzzCheck.h"

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioResult.h"

#include <sndfile.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace {

// samples compared at most: a few bytes of a compressed format can declare far more
constexpr size_t kMaxSamples = 1 << 20;

// reads and seeks that no reading of the file needs (a chunk takes 8 bytes
// at least, and a read or two and a seek): past them, a child reading a
// refused file reports it as looping and ends at once
long MaxCalls(size_t size) {
	return 4096 + 2 * static_cast<long>(size);
}

struct Memory {
	const uint8_t* data;
	sf_count_t size;
	sf_count_t at;
	// in a child, where to report looping; -1 in the fuzzing process
	int loopReport = -1;
	long calls = 0;
};

void CountCall(Memory& memory) {
	if (memory.loopReport < 0 || ++memory.calls <= MaxCalls(static_cast<size_t>(memory.size))) return;
	const char looping[] = "reads for ever\n";
	const ssize_t wrote = write(memory.loopReport, looping, sizeof looping - 1);
	_exit(wrote > 0 ? 0 : 1);
}

sf_count_t Length(void* user) {
	return static_cast<Memory*>(user)->size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
	Memory* memory = static_cast<Memory*>(user);
	CountCall(*memory);
	const sf_count_t base = whence == SEEK_CUR ? memory->at : whence == SEEK_END ? memory->size : 0;
	if ((offset > 0 && base > INT64_MAX - offset) || offset < -base) return -1;
	memory->at = base + offset;
	return memory->at;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
	Memory* memory = static_cast<Memory*>(user);
	CountCall(*memory);
	if (count < 0 || memory->at >= memory->size) return 0;
	const sf_count_t got = std::min(count, memory->size - memory->at);
	memcpy(buffer, memory->data + memory->at, static_cast<size_t>(got));
	memory->at += got;
	return got;
}

sf_count_t Write(const void*, sf_count_t, void*) {
	return 0;
}

sf_count_t Tell(void* user) {
	return static_cast<Memory*>(user)->at;
}

// libsndfile's log of the header it read (one buffer for every file: a
// fresh one of this size, cleared, took a good part of each input's time).
std::string HeaderLog(SNDFILE* file) {
	static char log[1 << 16];
	log[0] = 0;
	sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
	log[sizeof log - 1] = 0;
	return log;
}

// Whether libsndfile's log of the header shows a list member it read with a
// size of 2 GiB or more, which it steps over as a step back (members are
// logged indented by four spaces, "name : size" with a name of at most 4
// bytes (it ends at a zero byte), a label as "name : cue id : text"; those
// it refused carry "***"; its exif reader logs other values the same way,
// such as "EXIF Version : major.minor", which are no sizes).
bool SteppedBack(SNDFILE* file) {
	const std::string text = HeaderLog(file);
	for (size_t at = 0; at < text.size();) {
		const size_t end = std::min(text.find('\n', at), text.size());
		const std::string line = text.substr(at, end - at);
		at = end + 1;
		const size_t name = line.find(" : ");
		if (line.compare(0, 4, "    ") != 0 || name == std::string::npos || name > 8 || line.find("***") != std::string::npos) {
			continue;
		}
		// a label's line holds its cue id before its text
		if (strtoull(line.c_str() + line.rfind(" : ") + 3, nullptr, 10) >= 0x80000000ull) return true;
	}
	return false;
}

struct Sound {
	// "opened", "opened, stepping back in a list", "refused..."
	std::string verdict;
	uint32_t channels = 0;
	std::vector<float> samples;
};

// The chunk the walk found running past the end: its name as the walk logs
// it (dots for bytes not printable) and its position.
struct PastTheEnd {
	std::string id;
	std::string at;
};

// Whether libsndfile's log of the header shows it read that chunk: a line
// "name : size" (marked "***" if it refused it) or, for a name not
// printable, its resynchronising at that position.
bool ReadTheSameChunk(SNDFILE* file, const PastTheEnd& chunk) {
	const std::string text = HeaderLog(file);
	if (chunk.id.find('.') != std::string::npos) return text.find("position " + chunk.at + ".") != std::string::npos;
	return text.find(chunk.id + " : ") != std::string::npos;
}

Sound LibsndfileReads(const uint8_t* data, size_t size, int loopReport = -1, const PastTheEnd* pastTheEnd = nullptr) {
	Sound sound;
	Memory memory{data, static_cast<sf_count_t>(size), 0, loopReport};
	SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
	SF_INFO info{};
	SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
	if (!file) {
		sound.verdict = "refused";
		return sound;
	}
	if (info.channels <= 0 || info.channels > static_cast<int>(AudioDecoder::kMaxChannels) || info.samplerate <= 0) {
		sf_close(file);
		sound.verdict = "refused: " + std::to_string(info.channels) + " channels";
		return sound;
	}
	sound.verdict = SteppedBack(file) ? "opened, stepping back in a list"
		: pastTheEnd && ReadTheSameChunk(file, *pastTheEnd) ? "opened, reading the chunk past the end"
		: "opened";
	sound.channels = static_cast<uint32_t>(info.channels);
	std::vector<float> frames(1024 * sound.channels);
	while (sound.samples.size() < kMaxSamples) {
		const sf_count_t got = sf_readf_float(file, frames.data(), 1024);
		if (got <= 0) break;
		sound.samples.insert(sound.samples.end(), frames.begin(), frames.begin() + got * sound.channels);
	}
	sf_close(file);
	return sound;
}

// libsndfile's verdict on a file the walk refused, from a child process: such
// a file may keep libsndfile reading for ever, whatever its reads return.
// One child reads the files one after another, sent over a socket as their
// length, their bytes and the chunk past the end (its name and position,
// empty when there is none), and answers each with its verdict and a line
// end; a child that loops past the bound of reads or of processor time
// answers so and ends, one that answers nothing for two seconds is ended,
// and the next file starts another.
class LibsndfileApart {
public:
	std::string Verdict(const uint8_t* data, size_t size, const PastTheEnd* pastTheEnd) {
		if (mChild <= 0 && !Start()) return "unknown";
		std::string request;
		AppendField(request, data, size);
		AppendField(request, pastTheEnd ? pastTheEnd->id.data() : nullptr, pastTheEnd ? pastTheEnd->id.size() : 0);
		AppendField(request, pastTheEnd ? pastTheEnd->at.data() : nullptr, pastTheEnd ? pastTheEnd->at.size() : 0);
		std::string verdict;
		if (SendAll(request)) verdict = Answer();
		if (verdict.empty()) {
			Stop();
			return "reads for ever";
		}
		// a child that answered from its bound of reads has ended
		if (verdict == kLooping) Stop();
		return verdict;
	}

private:
	static constexpr const char* kLooping = "reads for ever";

	static void AppendField(std::string& out, const void* bytes, size_t size) {
		const uint32_t length = static_cast<uint32_t>(size);
		out.append(reinterpret_cast<const char*>(&length), sizeof length);
		if (size) out.append(static_cast<const char*>(bytes), size);
	}

	bool SendAll(const std::string& bytes) const {
		for (size_t done = 0; done < bytes.size();) {
			const ssize_t sent = send(mSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
			if (sent <= 0) return false;
			done += static_cast<size_t>(sent);
		}
		return true;
	}

	// The child's line, empty when it ended or kept silent for two seconds.
	std::string Answer() const {
		std::string line;
		for (;;) {
			pollfd waiting{mSocket, POLLIN, 0};
			if (poll(&waiting, 1, 2000) != 1) return "";
			char c;
			if (recv(mSocket, &c, 1, 0) != 1) return "";
			if (c == '\n') return line;
			line += c;
		}
	}

	bool Start() {
		int ends[2];
		if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
		const pid_t parent = getpid();
		const pid_t child = fork();
		if (child == 0) {
			// a child whose fuzzing process was stopped, which can no longer end
			// it, ends with it
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			if (getppid() != parent) _exit(1);
			close(ends[0]);
			Serve(ends[1]);
		}
		close(ends[1]);
		if (child < 0) {
			close(ends[0]);
			return false;
		}
		mChild = child;
		mSocket = ends[0];
		return true;
	}

	void Stop() {
		if (mChild <= 0) return;
		close(mSocket);
		kill(mChild, SIGKILL);
		waitpid(mChild, nullptr, 0);
		mChild = -1;
		mSocket = -1;
	}

	static bool ReceiveAll(int socket, void* bytes, size_t size) {
		for (size_t done = 0; done < size;) {
			const ssize_t got = recv(socket, static_cast<char*>(bytes) + done, size - done, 0);
			if (got <= 0) return false;
			done += static_cast<size_t>(got);
		}
		return true;
	}

	static bool ReceiveField(int socket, std::string& field) {
		uint32_t length;
		if (!ReceiveAll(socket, &length, sizeof length)) return false;
		field.resize(length);
		return ReceiveAll(socket, field.data(), length);
	}

	// A file that keeps libsndfile busy without reading is ended by its
	// use of the processor, which the machine's load does not stretch.
	static void OutOfTime(int) {
		const char looping[] = "reads for ever\n";
		const ssize_t wrote = write(sServing, looping, sizeof looping - 1);
		_exit(wrote > 0 ? 0 : 1);
	}

	[[noreturn]] static void Serve(int socket) {
		sServing = socket;
		signal(SIGVTALRM, OutOfTime);
		for (std::string data, id, at;;) {
			if (!ReceiveField(socket, data) || !ReceiveField(socket, id) || !ReceiveField(socket, at)) _exit(0);
			itimerval bound{};
			bound.it_value.tv_usec = kMaxMicroseconds;
			setitimer(ITIMER_VIRTUAL, &bound, nullptr);
			const PastTheEnd chunk{id, at};
			const std::string verdict =
				LibsndfileReads(reinterpret_cast<const uint8_t*>(data.data()), data.size(), socket, id.empty() ? nullptr : &chunk)
					.verdict + "\n";
			bound.it_value.tv_usec = 0;
			setitimer(ITIMER_VIRTUAL, &bound, nullptr);
			if (send(socket, verdict.data(), verdict.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(verdict.size())) _exit(1);
		}
	}

	// the processor time a file may take in the child
	static constexpr long kMaxMicroseconds = 50000;
	static inline int sServing = -1;
	pid_t mChild = -1;
	int mSocket = -1;
};

std::string LibsndfileVerdictApart(const uint8_t* data, size_t size, const PastTheEnd* pastTheEnd) {
	static LibsndfileApart apart;
	return apart.Verdict(data, size, pastTheEnd);
}

uint32_t Get32(const uint8_t* bytes, bool bigEndian) {
	uint32_t value = 0;
	for (int i = 0; i < 4; ++i) value |= uint32_t(bytes[i]) << (bigEndian ? 24 - 8 * i : 8 * i);
	return value;
}

void Put32(uint8_t* bytes, uint32_t value, bool bigEndian) {
	for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A size field of a list or of one of its members.
struct SizeField {
	size_t at;
	// how far into its list what it sizes starts
	uint64_t intoList;
	// the size that ends it at the list's end (a list's: at its last member's end)
	uint64_t toEnd;
};

// The size fields of the lists of a RIFF file, its members read as a mark
// and a size each.
std::vector<SizeField> ListSizes(const uint8_t* data, size_t size, bool bigEndian) {
	std::vector<SizeField> fields;
	for (uint64_t at = 12; at + 8 <= size;) {
		const uint64_t chunkSize = Get32(data + at + 4, bigEndian);
		const uint64_t body = at + 8;
		if (!memcmp(data + at, "LIST", 4) || !memcmp(data + at, "INFO", 4)) {
			const uint64_t end = std::min<uint64_t>(body + chunkSize, size);
			uint64_t member = body + 4;
			while (member + 8 <= end) {
				const uint64_t memberSize = Get32(data + member + 4, bigEndian);
				fields.push_back({static_cast<size_t>(member + 4), member + 8 - body, end - member - 8});
				member += 8 + memberSize + (memberSize & 1);
			}
			fields.push_back({static_cast<size_t>(at + 4), 0, std::min<uint64_t>(member, size) - body});
		}
		at = body + chunkSize + (chunkSize & 1);
	}
	return fields;
}

} // namespace

// libFuzzer's own mutations (or the driver's)
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
	std::minstd_rand random(seed);
	const bool riff = size >= 12 && (!memcmp(data, "RIFF", 4) || !memcmp(data, "RIFX", 4) || !memcmp(data, "RF64", 4));
	const bool bigEndian = riff && !memcmp(data, "RIFX", 4);
	const std::vector<SizeField> fields = riff ? ListSizes(data, size, bigEndian) : std::vector<SizeField>();
	if (fields.empty() || random() % 2) return LLVMFuzzerMutate(data, size, maxSize);
	const SizeField& field = fields[random() % fields.size()];
	uint32_t value;
	switch (random() % 3) {
		case 0:
			value = static_cast<uint32_t>(field.toEnd + random() % 9 - 4);
			break;
		case 1:
			value = static_cast<uint32_t>(-(1 + random() % (field.intoList + 16)));
			break;
		default:
			value = random() % 9;
			break;
	}
	Put32(data + field.at, value, bigEndian);
	return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	AudioDecoder decoder;
	bool opened = false;
	const std::string log = FuzzCapturedOutput([&] { opened = decoder.OpenMemory(data, size) == AUDIO_OK; });
	if (!opened) {
		// the walk says why it refused a file; a refusal by libsndfile
		// itself came after it had read the file through inside the engine
		const bool walkRefused = log.find("refused a sound file") != std::string::npos;
		// "its <name> chunk at <position> runs past the end"
		PastTheEnd chunk;
		const size_t named = log.find(" runs past the end");
		if (named != std::string::npos && named >= 14) {
			const size_t at = log.rfind(" at ", named);
			chunk.id = log.substr(at - 10, 4);
			chunk.at = log.substr(at + 4, named - at - 4);
		}
		const std::string verdict = walkRefused ? LibsndfileVerdictApart(data, size, chunk.id.empty() ? nullptr : &chunk)
												: LibsndfileReads(data, size).verdict;
		if (verdict == "opened") FuzzDisagree("whether the file opens", "refused it\n" + log, verdict);
		return 0;
	}
	// the engine's own libsndfile read the same header through: it ends
	const Sound library = LibsndfileReads(data, size);
	FuzzExpectVerdict("whether the file opens", true, "", library.verdict == "opened", library.verdict);
	FuzzExpectSame("the channels", std::to_string(decoder.GetChannels()), std::to_string(library.channels));
	std::vector<float> samples;
	std::vector<float> frames(1024 * decoder.GetChannels());
	while (samples.size() < kMaxSamples) {
		const size_t got = decoder.Read(frames.data(), 1024);
		if (got == 0) break;
		samples.insert(samples.end(), frames.begin(), frames.begin() + got * decoder.GetChannels());
	}
	const size_t compared = std::min(kMaxSamples, std::max(samples.size(), library.samples.size()));
	samples.resize(std::min(samples.size(), compared));
	std::vector<float> expected(library.samples.begin(), library.samples.begin() + std::min(library.samples.size(), compared));
	FuzzExpectSame("the frames", std::to_string(samples.size() / decoder.GetChannels()),
		std::to_string(expected.size() / library.channels));
	if (!samples.empty() && memcmp(samples.data(), expected.data(), samples.size() * sizeof(float)) != 0) {
		size_t i = 0;
		while (!memcmp(&samples[i], &expected[i], sizeof(float))) ++i;
		FuzzDisagree("the samples", "sample " + std::to_string(i) + " = " + std::to_string(samples[i]),
			std::to_string(expected[i]));
	}
	return 0;
}
