#include "qx-util/streams/QXDataDump.h"

void QXDataDump::ToCppHeader(QXStream& stream, const char* name, const void* bytes, uint32_t size, uint32_t columns) {
	// a zero column count would divide by zero; one row holds everything then
	if (columns == 0) columns = 0xFFFFFFFF;
	const uint8_t* data = static_cast<const uint8_t*>(bytes);

	stream.Printf("#ifndef _%s_H\n", name);
	stream.Printf("#define _%s_H\n", name);
	stream.Printf("\n");
	stream.Printf("#define %s_SIZE 0x%08X\n", name, size);
	stream.Printf("\n");
	stream.Printf("unsigned char %s [] = {\n\t", name);

	for (uint32_t i = 0; i < size; ++i) {
		if (i) stream.Printf((i % columns) == 0 ? "\n\t" : " ");
		stream.Printf("0x%02X,", data[i]);
	}

	// size - 1 wraps for an empty buffer, as the layout of these files always had
	if (((size - 1) % columns) != 0) stream.Printf("\n");

	stream.Printf("};\n");
	stream.Printf("\n");
	stream.Printf("#endif\n");
}
