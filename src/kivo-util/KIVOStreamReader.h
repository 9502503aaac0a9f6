#ifndef KIVO_STREAM_READER_H
#define KIVO_STREAM_READER_H

#include "kivo-util/KIVOCodecStream.h"

// Decodes base64 or inflates deflate data that it reads from another script
// stream, as scripts read from it.
class KIVOStreamReader : public KIVOCodecStream<QXStreamReader, KIVOStreamReader> {
public:
	static constexpr int DEFAULT_WBITS = -15;

	KIVOStreamReader();

	const char* TypeName() const override { return "KIVOStreamReader"; }
	void FillClassTable(KIVOLuaState& state) override;

	static QXStreamReader* MakeBase64(KIVOLuaState& state);
	static QXStreamReader* MakeDeflate(KIVOLuaState& state);
};

#endif
