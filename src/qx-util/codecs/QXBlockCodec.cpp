#include "qx-util/codecs/QXBlockCodec.h"

#include "qx-util/streams/QXByteStream.h"
#include "qx-util/codecs/QXDeflateReader.h"
#include "qx-util/streams/QXMemStream.h"

namespace {

// Whether the reader opened and, asked before it closes (closing forgets
// how the data ended), ended soundly with every byte taken.
template <typename SOUND_END>
bool DecodeChecked(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded, SOUND_END soundEnd) {
	QXByteStream source;
	// the reader only reads; the byte stream never writes to the block
	source.SetBuffer(const_cast<void*>(bytes), size, size);
	bool sound = reader.Open(&source);
	if (sound) {
		const uint32_t taken = decoded.WriteStream(reader);
		sound = soundEnd(taken);
	}
	reader.Close();
	return sound;
}

} // namespace

bool QXBlockCodec::Decode(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded) {
	return DecodeChecked(bytes, size, reader, decoded, [](uint32_t) { return true; });
}

bool QXBlockCodec::Inflate(
	const void* bytes, uint32_t size, int windowBits, QXMemStream& inflated, bool readerReports) {
	QXDeflateReader inflater;
	inflater.SetWindowBits(windowBits);
	inflater.SetReportErrors(readerReports);
	return DecodeChecked(bytes, size, inflater, inflated, [&inflater](uint32_t taken) {
		// the end of the deflate data reached, and nothing read left behind
		return inflater.GetError() == 0 && inflater.AtEnd() && taken == inflater.GetCursor();
	});
}

bool QXBlockCodec::Encode(const void* bytes, uint32_t size, QXStreamWriter& writer, QXMemStream& encoded) {
	const bool opened = writer.Open(&encoded);
	if (opened && size) writer.WriteBytes(bytes, size);
	writer.Close();
	return opened;
}

bool QXBlockCodec::ReadWhole(QXMemStream& stream, uint8_t* bytes, uint32_t length) {
	stream.SetCursor(0);
	return length == 0 || stream.ReadBytes(bytes, length) == length;
}
