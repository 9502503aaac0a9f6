#ifndef KIVO_STREAM_WRITER_H
#define KIVO_STREAM_WRITER_H

#include "kivo-util/KIVOCodecStream.h"

// Encodes into base64 or deflates what scripts write to it and writes the
// result into another script stream; close finishes the encoding.
class KIVOStreamWriter : public KIVOCodecStream<QXStreamWriter, KIVOStreamWriter> {
public:
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

	KIVOStreamWriter();

	const char* TypeName() const override { return "KIVOStreamWriter"; }
	void FillClassTable(KIVOLuaState& state) override;

	static QXStreamWriter* MakeBase64(KIVOLuaState& state);
	static QXStreamWriter* MakeDeflate(KIVOLuaState& state);
};

#endif
