#include "qx-util/QXBlockCodec.h"

#include "qx-util/QXByteStream.h"
#include "qx-util/QXDeflateReader.h"
#include "qx-util/QXMemStream.h"

namespace {

// Whether the reader opened and, asked before it closes (closing forgets
// how the data ended), ended soundly.
template <typename SOUND_END>
bool DecodeChecked(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded, SOUND_END soundEnd) {
	QXByteStream source;
	// the reader only reads; the byte stream never writes to the block
	source.SetBuffer(const_cast<void*>(bytes), size, size);
	bool sound = reader.Open(&source);
	if (sound) {
		decoded.WriteStream(reader);
		sound = soundEnd();
	}
	reader.Close();
	return sound;
}

} // namespace

bool QXBlockCodec::Decode(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded) {
	return DecodeChecked(bytes, size, reader, decoded, [] { return true; });
}

bool QXBlockCodec::Inflate(const void* bytes, uint32_t size, int windowBits, QXMemStream& inflated) {
	QXDeflateReader inflater;
	inflater.SetWindowBits(windowBits);
	return DecodeChecked(bytes, size, inflater, inflated, [&inflater] { return inflater.GetError() == 0; });
}

bool QXBlockCodec::Encode(const void* bytes, uint32_t size, QXStreamWriter& writer, QXMemStream& encoded) {
	const bool opened = writer.Open(&encoded);
	if (opened && size) writer.WriteBytes(bytes, size);
	writer.Close();
	return opened;
}

bool QXBlockCodec::CopyOut(QXMemStream& stream, QXLeanArray<uint8_t>& bytes) {
	const uint32_t length = stream.GetLength();
	if (!bytes.Init(length)) return false;
	stream.SetCursor(0);
	if (length) stream.ReadBytes(bytes.Data(), length);
	return true;
}
