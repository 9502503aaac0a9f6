/*
 * Makes the encoders for script streams, each created with new and handed to the caller. Deflating
 * reads the level from script argument 3 and the window bits from 4. The default of -15 matches
 * the reader's, so both ends agree when scripts give neither.
 */
#include "kivo-util/KIVOStreamWriter.h"

#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXDeflateWriter.h"

KIVOStreamWriter::KIVOStreamWriter() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

void KIVOStreamWriter::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_LEVEL", DEFAULT_LEVEL);
	state.SetField(-1, "DEFAULT_WBITS", DEFAULT_WBITS);
}

QXStreamWriter* KIVOStreamWriter::MakeBase64(KIVOLuaState&) {
	return new QXBase64Writer();
}

QXStreamWriter* KIVOStreamWriter::MakeDeflate(KIVOLuaState& state) {
	QXDeflateWriter* writer = new QXDeflateWriter();
	writer->SetCompressionLevel(state.ReadValue<int32_t>(3, DEFAULT_LEVEL));
	writer->SetWindowBits(state.ReadValue<int32_t>(4, DEFAULT_WBITS));
	return writer;
}
