/*
 * Makes the decoders for script streams, each created with new and handed to the caller. Inflating
 * takes its window bits from script argument 3; by zlib's convention the negative default means
 * raw deflate data without a header.
 */
#include "kivo-util/KIVOStreamReader.h"

#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/codecs/QXDeflateReader.h"

KIVOStreamReader::KIVOStreamReader() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

void KIVOStreamReader::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_WBITS", DEFAULT_WBITS);
}

QXStreamReader* KIVOStreamReader::MakeBase64(KIVOLuaState&) {
	return new QXBase64Reader();
}

QXStreamReader* KIVOStreamReader::MakeDeflate(KIVOLuaState& state) {
	QXDeflateReader* reader = new QXDeflateReader();
	reader->SetWindowBits(state.ReadValue<int32_t>(3, DEFAULT_WBITS));
	return reader;
}
