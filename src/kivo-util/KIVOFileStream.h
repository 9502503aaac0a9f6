#ifndef KIVO_FILE_STREAM_H
#define KIVO_FILE_STREAM_H

#include "kivo-core/KIVOStream.h"
#include "qx-util/QXFileStream.h"

#include <cstdint>

// Stream access to a file of the virtual file system, so files inside a
// mounted zip archive read like any other.
class KIVOFileStream : public virtual KIVOStream {
public:
	KIVOFileStream();
	~KIVOFileStream() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFileStream"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Closes any file open before. The file stream stays attached even when
	// the open fails: with no handle it reads nothing and writes nothing.
	bool Open(const char* fileName, uint32_t mode);
	void Close();

private:
	static int _close(lua_State* L);
	static int _open(lua_State* L);

	QXFileStream mFile;
};

#endif
