#ifndef QX_DATA_DUMP_H
#define QX_DATA_DUMP_H

#include "qx-util/streams/QXStream.h"

// Writes bytes as the text of a C header that defines them as an array.
class QXDataDump {
public:
	static void ToCppHeader(QXStream& stream, const char* name, const void* bytes, uint32_t size, uint32_t columns);
};

#endif
