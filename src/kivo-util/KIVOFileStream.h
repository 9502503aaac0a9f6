#ifndef KIVO_FILE_STREAM_H
#define KIVO_FILE_STREAM_H

#include "kivo-util/KIVOOpenableStream.h"
#include "qx-util/files/QXFileStream.h"

#include <cstdint>

// Stream access to a file of the virtual file system, so files inside a
// mounted zip archive read like any other.
class KIVOFileStream : public KIVOOpenableStream<KIVOFileStream> {
public:
	KIVOFileStream();
	~KIVOFileStream() override;

	static constexpr const char* OPEN_SIGNATURE = "US";

	const char* TypeName() const override { return "KIVOFileStream"; }
	void FillClassTable(KIVOLuaState& state) override;

	// Closes any file open before. The file stream stays attached even when
	// the open fails: with no handle it reads nothing and writes nothing.
	bool Open(const char* fileName, uint32_t mode);
	void Close();
	// open(name, mode): whether the file opened
	int OpenFromLua(KIVOLuaState& state);

private:
	QXFileStream mFile;
};

#endif
