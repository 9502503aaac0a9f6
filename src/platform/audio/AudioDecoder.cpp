#include "platform/audio/AudioDecoder.h"

#include "platform/audio/AudioMemory.h"
#include "platform/audio/AudioResult.h"
#include "qx-vfs/QXLogOut.h"

#include <sndfile.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

AudioDecoder::~AudioDecoder() {
	if (mFile) sf_close(mFile);
	if (mHandle) mCallbacks.close(mHandle);
	if (mBytes) {
		free(mBytes);
		AudioMemory::Remove(mLength);
	}
}

int AudioDecoder::OpenFile(const AudioFileCallbacks& callbacks, const char* name) {
	if (!callbacks.open || !callbacks.close || !callbacks.read || !callbacks.seek) return AUDIO_ERR_FILE_NOTFOUND;
	mCallbacks = callbacks;
	uint32_t size = 0;
	void* handle = nullptr;
	const int result = callbacks.open(name, &size, &handle);
	if (result != AUDIO_OK) return result;
	mHandle = handle;
	mLength = size;
	return OpenSource();
}

// The bytes are copied: the caller may change or free them once this returns.
int AudioDecoder::OpenMemory(const void* bytes, size_t size) {
	if (!bytes && size) return AUDIO_ERR_INVALID_PARAM;
	mBytes = static_cast<unsigned char*>(malloc(size ? size : 1));
	if (!mBytes) return AUDIO_ERR_MEMORY;
	if (size) memcpy(mBytes, bytes, size);
	mLength = size;
	AudioMemory::Add(mLength);
	return OpenSource();
}

namespace {

uint64_t ChunkSize(const unsigned char* bytes, bool bigEndian) {
	if (bigEndian) {
		return (static_cast<uint64_t>(bytes[0]) << 24) | (static_cast<uint64_t>(bytes[1]) << 16) |
			(static_cast<uint64_t>(bytes[2]) << 8) | bytes[3];
	}
	return (static_cast<uint64_t>(bytes[3]) << 24) | (static_cast<uint64_t>(bytes[2]) << 16) |
		(static_cast<uint64_t>(bytes[1]) << 8) | bytes[0];
}

bool IsId(const unsigned char* bytes, const char* id) {
	return memcmp(bytes, id, 4) == 0;
}

// A chunk id for a log line: its printable characters, dots for the rest.
std::string PrintableId(const unsigned char* bytes) {
	std::string id(4, '.');
	for (size_t i = 0; i < 4; ++i) {
		if (bytes[i] >= 0x20 && bytes[i] < 0x7F) id[i] = static_cast<char>(bytes[i]);
	}
	return id;
}

// Whether all four bytes of a chunk id are printable, as libsndfile takes a
// mark it can step over.
bool IsPrintableId(const unsigned char* bytes) {
	for (size_t i = 0; i < 4; ++i) {
		if (bytes[i] < 0x20 || bytes[i] >= 0x7F) return false;
	}
	return true;
}

// A list member libsndfile reads as a text of at most 2 KiB, when it is
// larger than that: its size with the pad byte (a label's less its 4-byte
// cue id) is 2048 or more, or none.
bool IsOversizedText(const unsigned char* member, uint64_t size) {
	static const char* const kTextMembers[] = {"ISFT", "ICOP", "IARL", "IART", "ICMT", "ICRD", "IENG", "IGNR", "INAM",
		"IPRD", "ISBJ", "ISRC", "IAUT", "ITRK"};
	uint32_t text = static_cast<uint32_t>(size);
	bool label = IsId(member, "labl");
	if (label) text -= 4;
	bool known = label;
	for (const char* id : kTextMembers) known = known || IsId(member, id);
	text += text & 1;
	return known && (text >= 2048 || (label && text < 1));
}

} // namespace

bool AudioDecoder::ReadAt(uint64_t offset, unsigned char* bytes, size_t count) {
	if (VioSeek(static_cast<sf_count_t>(offset), SEEK_SET, this) < 0) return false;
	return VioRead(bytes, static_cast<sf_count_t>(count), this) == static_cast<sf_count_t>(count);
}

// libsndfile's WAV header parser loops for ever on some files whose list
// members step back, so the decoder never sees those; nor files whose other
// chunks run past the end before the sound data. Sound data may run past
// the end (a file cut short, or a length a streaming writer left open), and
// so may a list, which libsndfile reads as far as the file goes: what there
// is plays, as before.
int AudioDecoder::CheckChunks() {
	unsigned char head[12];
	if (mLength < sizeof(head) || !ReadAt(0, head, sizeof(head))) return AUDIO_OK;
	bool bigEndian = false;
	bool hasLists = true;
	const char* dataId = "data";
	const bool rf64 = IsId(head, "RF64");
	// an RF64 file's data size is the one in its ds64 chunk, as the decoder
	// reads it: the data chunk's own holds 0xFFFFFFFF
	bool hasDs64 = false;
	uint64_t ds64DataSize = 0;
	if (IsId(head, "RIFF") || rf64 || IsId(head, "RIFX")) {
		if (!IsId(head + 8, "WAVE")) return AUDIO_OK;
		bigEndian = IsId(head, "RIFX");
	} else if (IsId(head, "FORM") && (IsId(head + 8, "AIFF") || IsId(head + 8, "AIFC"))) {
		bigEndian = true;
		hasLists = false;
		dataId = "SSND";
	} else {
		return AUDIO_OK;
	}
	// a WAV file whose writer never closed it (a RIFF size of 8, a data size
	// of 0) is read by libsndfile as data to the end
	const bool unclosed = !rf64 && hasLists && ChunkSize(head + 4, bigEndian) == 8;
	// every step moves on by a chunk header at least: bounded by the length
	const uint64_t end = mLength;
	bool seenData = false;
	bool seenFormat = false;
	for (uint64_t at = sizeof(head); at < end && end - at >= 8;) {
		unsigned char chunk[8];
		if (!ReadAt(at, chunk, sizeof(chunk))) return AUDIO_ERR_FILE_BAD;
		// libsndfile's WAV reader ends the header at a mark it cannot print
		// where the position is a multiple of 4 (elsewhere it steps back to
		// find its way), and reads the next mark from inside a second
		// format chunk, whatever its size
		if (hasLists && !rf64) {
			if (at % 4 == 0 && !IsPrintableId(chunk)) break;
			if (IsId(chunk, "fmt ") && seenFormat) {
				at += 8;
				continue;
			}
			seenFormat = seenFormat || IsId(chunk, "fmt ");
		}
		uint64_t size = ChunkSize(chunk + 4, bigEndian);
		const uint64_t body = at + 8;
		if (rf64 && IsId(chunk, "ds64")) {
			// libsndfile reads its 28 bytes of sizes whatever size it
			// declares, and steps over the rest of a larger one unless the
			// format chunk follows those 28 bytes
			unsigned char following[4];
			if (size < 28 || (size > 28 && end - body >= 32 && ReadAt(body + 28, following, 4) && IsId(following, "fmt "))) {
				size = 28;
			}
			if (size <= end - body) {
				unsigned char dataSize[8];
				if (!ReadAt(body + 8, dataSize, sizeof(dataSize))) return AUDIO_ERR_FILE_BAD;
				ds64DataSize = (ChunkSize(dataSize + 4, false) << 32) | ChunkSize(dataSize, false);
				hasDs64 = true;
			}
		}
		if (hasDs64 && IsId(chunk, "data")) size = ds64DataSize;
		if (unclosed && size == 0 && IsId(chunk, "data")) break;
		// libsndfile reads an INFO chunk as it reads a list
		const bool list = IsId(chunk, "LIST") || IsId(chunk, "INFO");
		if (size > end - body) {
			// other bytes past the sound data (a tag appended by another
			// tool, padding, a chunk cut short) end its reading, as here
			if (IsId(chunk, dataId) || (seenData && !(hasLists && list))) break;
			if (!(hasLists && list)) {
				QXLogOut::Print("AudioDecoder: refused a sound file: its %s chunk at %" PRIu64 " runs past the end\n",
					PrintableId(chunk).c_str(), at);
				return AUDIO_ERR_FORMAT;
			}
			// a list is read member by member as far as the file goes (a
			// writer left out its last pad byte, or the file was cut short)
			size = end - body;
		}
		// odd-sized chunks are followed by a pad byte, but for libsndfile's
		// RF64 reader, which steps over none
		const uint64_t pad = rf64 ? 0 : size & 1;
		uint64_t next = body + size + pad;
		// libsndfile's WAV reader takes a fact chunk's frame count whatever
		// size it declares, and goes on after the count
		if (!rf64 && hasLists && IsId(chunk, "fact") && size < 4) next = body + 4 + pad;
		if (IsId(chunk, dataId)) seenData = true;
		if (hasLists && list && !ListAddsUp(body, size, bigEndian, pad, &next)) {
			QXLogOut::Print("AudioDecoder: refused a sound file: the members of its LIST chunk at %" PRIu64
							" run past the list\n",
				at);
			return AUDIO_ERR_FORMAT;
		}
		at = next;
	}
	return AUDIO_OK;
}

bool AudioDecoder::ListAddsUp(uint64_t start, uint64_t size, bool bigEndian, uint64_t pad, uint64_t* resume) {
	// libsndfile reads "INFO" and "adtl" as bare marks wherever they stand
	// (the list's type among them), hands the rest of the list to its exif
	// reader at an "exif" mark, ends the list at a zero mark and
	// leaves it at a "data" mark; any other mark, another list type's too,
	// has a size, which it may read from past the list. A member running on
	// past the list ends the list's reading, and the walk goes on after it.
	// It counts the bytes read of a list in 32 bits: a member whose size
	// wraps that count steps back, where it may read the same members for
	// ever. While its count is short of the list's size it reads another
	// mark, even one that runs on past the list.
	// a list this short is read as its type alone, the rest stepped over
	if (size <= 8) return true;
	const uint64_t end = start + size;
	// how far its count of the list runs ahead of where it reads
	uint64_t skew = 0;
	// where the reading ends: it steps on to where its count reaches the
	// list's size, or stays where it read to when the count is past it
	const auto leaveAt = [&](uint64_t reader) { *resume = std::max(reader, end - skew) + pad; };
	uint64_t at = start;
	while (at + skew < end) {
		unsigned char member[8];
		if (!ReadAt(at, member, 4)) return true;
		if (IsId(member, "exif")) {
			at += 4;
			if (at + skew < end && WalkExif(at, end - at - skew, bigEndian, skew)) continue;
			leaveAt(at);
			return true;
		}
		if (IsId(member, "INFO") || IsId(member, "adtl")) {
			at += 4;
			continue;
		}
		if (IsId(member, "data")) {
			*resume = at;
			return true;
		}
		// a labelled text, a note or a display member ends its reading of
		// the list once it has read its size, whatever follows
		if (IsId(member, "ltxt") || IsId(member, "note") || IsId(member, "DISP")) {
			leaveAt(at + 8);
			return true;
		}
		if (IsId(member, "\0\0\0\0")) {
			leaveAt(at + 4);
			return true;
		}
		if (!ReadAt(at + 4, member + 4, 4)) return true;
		const uint64_t memberSize = ChunkSize(member + 4, bigEndian);
		// the pad byte is added in 32 bits too: a size of 0xFFFFFFFF steps over nothing
		const uint64_t padded = (memberSize + (memberSize & 1)) & 0xFFFFFFFF;
		const uint64_t body = at + 8;
		// a label's cue id is read with its size, before any check
		const uint64_t readTo = IsId(member, "labl") ? body + 4 : body;
		// a text it keeps is read into a 2 KiB buffer: a larger one ends
		// the list, where its size would otherwise wrap the count
		if (IsOversizedText(member, memberSize)) {
			leaveAt(readTo);
			return true;
		}
		if (body - start + skew + padded >= (uint64_t(1) << 32)) return false;
		if (body + skew > end || padded > end - body - skew) {
			leaveAt(readTo);
			return true;
		}
		at = body + padded;
	}
	leaveAt(at);
	return true;
}

// libsndfile's exif reader takes the rest of a list from an "exif" mark:
// 4-byte marks, "ever" followed by 8 bytes and "olym" by a size it
// follows within the list; a text mark's size and
// text, whose size it counts twice, and a model name without a zero it
// reads 2 bytes past. A text past its 4 KiB buffer ends the exif reading
// early (true), and the list goes on member by member from there.
bool AudioDecoder::WalkExif(uint64_t& at, uint64_t length, bool bigEndian, uint64_t& skew) {
	static const char* const kTextMarks[] = {"emnt", "emdl", "ecor", "etim", "erel", "eucm"};
	for (uint64_t counted = 0; counted < length;) {
		unsigned char mark[8];
		if (!ReadAt(at, mark, 4)) return false;
		at += 4;
		counted += 4;
		if (IsId(mark, "ever")) {
			at += 8;
			counted += 8;
			continue;
		}
		if (IsId(mark, "olym")) {
			if (!ReadAt(at, mark + 4, 4)) return false;
			at += 4;
			counted += 4;
			// what fits the rest of the list is stepped over, pad byte and all
			const uint64_t skipped = ChunkSize(mark + 4, bigEndian);
			if (counted <= length && skipped <= length - counted) {
				at += skipped + (skipped & 1);
				counted += skipped + (skipped & 1);
			}
			continue;
		}
		bool text = false;
		for (const char* textMark : kTextMarks) text = text || IsId(mark, textMark);
		if (!text) continue;
		if (!ReadAt(at, mark + 4, 4)) return false;
		const uint64_t textSize = ChunkSize(mark + 4, bigEndian);
		const uint64_t padded = (textSize + (textSize & 1)) & 0xFFFFFFFF;
		at += 4;
		counted += 8;
		skew += 4;
		if (padded >= 4096) return true;
		// a model name without its terminating zero is read 2 bytes past,
		// which are not counted
		unsigned char textBytes[4096];
		const bool model = IsId(mark, "emdl");
		const uint64_t kept = model && at < mLength ? std::min<uint64_t>(padded, mLength - at) : 0;
		if (kept && !ReadAt(at, textBytes, kept)) return false;
		at += padded;
		counted += padded;
		if (model && !memchr(textBytes, 0, kept)) {
			at += 2;
			skew -= 2;
		}
	}
	return false;
}

int AudioDecoder::OpenSource() {
	const int checked = CheckChunks();
	if (checked != AUDIO_OK) return checked;
	// the decoder reads from the start
	if (VioSeek(0, SEEK_SET, this) != 0) return AUDIO_ERR_FILE_COULDNOTSEEK;
	SF_VIRTUAL_IO io;
	io.get_filelen = VioLength;
	io.seek = VioSeek;
	io.read = VioRead;
	io.write = VioWrite;
	io.tell = VioTell;
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	mFile = sf_open_virtual(&io, SFM_READ, &info, this);
	if (!mFile) return AUDIO_ERR_FORMAT;
	if (info.channels <= 0 || static_cast<uint32_t>(info.channels) > kMaxChannels || info.samplerate <= 0) {
		return AUDIO_ERR_FORMAT;
	}
	mChannels = static_cast<uint32_t>(info.channels);
	mRate = static_cast<uint32_t>(info.samplerate);
	return AUDIO_OK;
}

size_t AudioDecoder::Read(float* frames, size_t count) {
	if (!mFile) return 0;
	size_t done = 0;
	while (done < count) {
		const sf_count_t got = sf_readf_float(mFile, frames + done * mChannels, static_cast<sf_count_t>(count - done));
		if (got <= 0) break;
		done += static_cast<size_t>(got);
	}
	return done;
}

bool AudioDecoder::Rewind() {
	return mFile && sf_seek(mFile, 0, SEEK_SET) == 0;
}

sf_count_t AudioDecoder::VioLength(void* self) {
	return static_cast<sf_count_t>(static_cast<AudioDecoder*>(self)->mLength);
}

sf_count_t AudioDecoder::VioSeek(sf_count_t offset, int whence, void* self) {
	AudioDecoder* decoder = static_cast<AudioDecoder*>(self);
	sf_count_t base = 0;
	if (whence == SEEK_CUR) base = static_cast<sf_count_t>(decoder->mPosition);
	if (whence == SEEK_END) base = static_cast<sf_count_t>(decoder->mLength);
	// offsets from libsndfile come from file headers: keep the sum defined
	if ((offset > 0 && base > INT64_MAX - offset) || offset < -base) return -1;
	const sf_count_t target = base + offset;
	// Past the end there is nothing to read, from a file as from memory; the
	// callbacks, which count a file in 32 bits, are not asked to go there
	// (a header's sizes may point past 4 GiB).
	if (decoder->mHandle && static_cast<uint64_t>(target) < decoder->mLength &&
		decoder->mCallbacks.seek(decoder->mHandle, static_cast<uint32_t>(target)) != AUDIO_OK) {
		return -1;
	}
	decoder->mPosition = static_cast<size_t>(target);
	return target;
}

sf_count_t AudioDecoder::VioRead(void* buffer, sf_count_t count, void* self) {
	AudioDecoder* decoder = static_cast<AudioDecoder*>(self);
	if (count <= 0) return 0;
	size_t wanted = static_cast<size_t>(count);
	if (!decoder->mHandle) {
		const size_t left = decoder->mPosition < decoder->mLength ? decoder->mLength - decoder->mPosition : 0;
		if (wanted > left) wanted = left;
		if (wanted) memcpy(buffer, decoder->mBytes + decoder->mPosition, wanted);
		decoder->mPosition += wanted;
		return static_cast<sf_count_t>(wanted);
	}
	if (decoder->mPosition >= decoder->mLength) return 0;
	size_t done = 0;
	while (done < wanted) {
		const size_t chunk = wanted - done > 0x40000000u ? 0x40000000u : wanted - done;
		uint32_t got = 0;
		const int result = decoder->mCallbacks.read(decoder->mHandle, static_cast<char*>(buffer) + done,
			static_cast<uint32_t>(chunk), &got);
		if (got > chunk) got = static_cast<uint32_t>(chunk);
		done += got;
		if (result != AUDIO_OK || got == 0) break;
	}
	decoder->mPosition += done;
	return static_cast<sf_count_t>(done);
}

sf_count_t AudioDecoder::VioWrite(const void*, sf_count_t, void*) {
	return 0;
}

sf_count_t AudioDecoder::VioTell(void* self) {
	return static_cast<sf_count_t>(static_cast<AudioDecoder*>(self)->mPosition);
}
