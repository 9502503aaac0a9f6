/*
 * Builds zip archives in memory for the tests and mounts them, with helpers for shell commands,
 * repeatable text and little-endian fields. The builder's other methods just record settings and
 * entries; Build does all the encoding and changes nothing in the builder. It writes local headers
 * and data to one string and the central directory to another, then joins them and adds the end
 * records. The Layout it fills gives byte offsets in the finished string, which PutU16 and PutU32
 * can overwrite in place.
 */
#include "qx-vfs/ZipFixtures.h"

#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/qx_functions.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

// system returns a wait status, not an exit code, so it has to be unpacked. A shell ended by a
// signal, or a failure of system itself, gives -1.
int RunCommand(const std::string& command) {
	const int status = system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A linear congruential generator picks the words, so equal length and seed give equal text. With
// seed 1 the first state is 1103527590: bits from 16 up give 16838 % 9 = 8, "-- ", and bits from 8
// up give 4310654 % 26 = 10, 'k', so the text starts "-- k".
std::string PatternText(size_t length, uint32_t seed) {
	static const char* const words[] = {"local ", "function ", "end\n", "return ", "self.", "prop", "= ", "nil ", "-- "};
	std::string text;
	uint32_t state = seed;
	while (text.size() < length) {
		state = state * 1103515245u + 12345u;
		text += words[(state >> 16) % 9];
		text += static_cast<char>('a' + (state >> 8) % 26);
	}
	// The last word may overshoot, so the text is cut to the exact length.
	text.resize(length);
	return text;
}

// Low byte first, as zip fields are: 0x1234 is stored as 34 12. Both bytes must already exist,
// because indexing does not grow the string.
void PutU16(std::string& bytes, size_t offset, uint16_t value) {
	bytes[offset] = static_cast<char>(value & 0xFF);
	bytes[offset + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
	PutU16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
	PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

namespace {

// The string grows first, so that PutU16 has two bytes to overwrite.
void AppendU16(std::string& bytes, uint16_t value) {
	bytes.append(2, 0);
	PutU16(bytes, bytes.size() - 2, value);
}

void AppendU32(std::string& bytes, uint32_t value) {
	bytes.append(4, 0);
	PutU32(bytes, bytes.size() - 4, value);
}

void AppendU64(std::string& bytes, uint64_t value) {
	AppendU32(bytes, static_cast<uint32_t>(value));
	AppendU32(bytes, static_cast<uint32_t>(value >> 32));
}

std::string RawDeflate(const std::string& data) {
	z_stream stream{};
	// Negative window bits select raw deflate, without the zlib header and checksum, which is the
	// form a zip entry holds.
	if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
		throw std::runtime_error("deflateInit2 failed");
	}
	// deflateBound needs the initialized stream. Its upper bound gives one Z_FINISH call room for
	// the whole output; the string is then shrunk to the bytes written.
	std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), 0);
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
	stream.avail_in = static_cast<uInt>(data.size());
	stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
	stream.avail_out = static_cast<uInt>(out.size());
	deflate(&stream, Z_FINISH);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

} // namespace

ZipBuilder& ZipBuilder::Add(const std::string& name, const std::string& data, uint16_t method) {
	Entry entry;
	entry.name = name;
	entry.data = data;
	entry.method = method;
	return Add(entry);
}

ZipBuilder& ZipBuilder::Add(const Entry& entry) {
	mEntries.push_back(entry);
	return *this;
}

ZipBuilder& ZipBuilder::Comment(const std::string& comment) {
	mComment = comment;
	return *this;
}

ZipBuilder& ZipBuilder::Zip64() {
	mZip64 = true;
	return *this;
}

std::string ZipBuilder::Build(Layout* layout) const {
	Layout local;
	std::string archive;
	std::string central;
	for (const Entry& entry : mEntries) {
		// Any method other than kDeflated gets the data unchanged, so an entry can declare a
		// method number its bytes do not follow. The CRC covers the uncompressed data either way.
		const std::string payload = entry.method == kDeflated ? RawDeflate(entry.data) : entry.data;
		const uint32_t crc = static_cast<uint32_t>(
			crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
		// Bit 3 tells readers that the CRC and sizes follow the data. It is added to the caller's
		// flags, not put in their place.
		const uint16_t flags = static_cast<uint16_t>(entry.flags | (entry.dataDescriptor ? 0x0008 : 0));
		const uint16_t version = entry.method == kDeflated ? 20 : 10;
		const size_t offset = archive.size();
		local.localHeaders.push_back(offset);

		AppendU32(archive, 0x04034B50);
		AppendU16(archive, version);
		AppendU16(archive, flags);
		AppendU16(archive, entry.method);
		AppendU16(archive, 0);      // time
		AppendU16(archive, 0x21);   // date: 1980-01-01
		AppendU32(archive, entry.dataDescriptor ? 0 : crc);
		AppendU32(archive, entry.dataDescriptor ? 0 : static_cast<uint32_t>(payload.size()));
		AppendU32(archive, entry.dataDescriptor ? 0 : static_cast<uint32_t>(entry.data.size()));
		AppendU16(archive, static_cast<uint16_t>(entry.name.size()));
		AppendU16(archive, 0);
		archive += entry.name;
		archive += payload;
		if (entry.dataDescriptor) {
			AppendU32(archive, 0x08074B50);
			AppendU32(archive, crc);
			AppendU32(archive, static_cast<uint32_t>(payload.size()));
			AppendU32(archive, static_cast<uint32_t>(entry.data.size()));
		}

		// Relative to the central directory for now, because its start is unknown until the last
		// entry's data is written.
		local.centralHeaders.push_back(central.size());
		AppendU32(central, 0x02014B50);
		AppendU16(central, 0x031E); // made by: unix, 3.0
		AppendU16(central, version);
		AppendU16(central, flags);
		AppendU16(central, entry.method);
		AppendU16(central, 0);
		AppendU16(central, 0x21);
		AppendU32(central, crc);
		AppendU32(central, static_cast<uint32_t>(payload.size()));
		AppendU32(central, static_cast<uint32_t>(entry.data.size()));
		AppendU16(central, static_cast<uint16_t>(entry.name.size()));
		AppendU16(central, 0);
		AppendU16(central, 0);
		AppendU16(central, 0);
		AppendU16(central, 0);
		const bool isDir = !entry.name.empty() && entry.name.back() == '/';
		// The high half is the Unix mode, 040755 for a directory or 0100644 for a file; 0x10 is
		// the DOS directory bit. A trailing slash in the name decides which.
		AppendU32(central, isDir ? 0x41ED0010u : 0x81A40000u);
		AppendU32(central, static_cast<uint32_t>(offset));
		central += entry.name;
	}
	local.centralDirectory = archive.size();
	// Makes the offsets absolute: a header at 46 in a directory that starts at 100 ends up at 146.
	for (size_t& header : local.centralHeaders) header += local.centralDirectory;
	archive += central;

	const uint64_t count = mEntries.size();
	if (mZip64) {
		// Taken before the record is appended, because the locator below must point at its first
		// byte.
		const size_t record = archive.size();
		AppendU32(archive, 0x06064B50);
		AppendU64(archive, 44);     // size of the rest of the record
		AppendU16(archive, 0x032D); // made by: unix, 4.5
		AppendU16(archive, 45);
		AppendU32(archive, 0);
		AppendU32(archive, 0);
		AppendU64(archive, count);
		AppendU64(archive, count);
		AppendU64(archive, central.size());
		AppendU64(archive, local.centralDirectory);
		AppendU32(archive, 0x07064B50);
		AppendU32(archive, 0);
		AppendU64(archive, record);
		AppendU32(archive, 1);
	}
	// 0xFFFF sends a reader to the ZIP64 record for the count. The directory's size and offset
	// below keep their real values in both forms.
	const uint16_t endCount = mZip64 ? 0xFFFF : static_cast<uint16_t>(count);
	local.endRecord = archive.size();
	AppendU32(archive, 0x06054B50);
	AppendU16(archive, 0);
	AppendU16(archive, 0);
	AppendU16(archive, endCount);
	AppendU16(archive, endCount);
	AppendU32(archive, static_cast<uint32_t>(central.size()));
	AppendU32(archive, static_cast<uint32_t>(local.centralDirectory));
	AppendU16(archive, static_cast<uint16_t>(mComment.size()));
	archive += mComment;
	if (layout) *layout = local;
	return archive;
}

void VfsTest::MountArchive(const std::string& virtualPath, const std::string& archiveBytes, const std::string& fileName) {
	const std::string path = mDir.Write(fileName, archiveBytes);
	ASSERT_EQ(QXVfsFileSystem::Get().Mount(virtualPath.c_str(), path.c_str()), 0) << virtualPath;
}
