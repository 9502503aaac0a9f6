#ifndef KIVO_HASH_WRITER_H
#define KIVO_HASH_WRITER_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-util/KIVOStreamLink.h"

class QXHashWriter;

// Checksums and hashes (Adler-32, CRC-32, Whirlpool, optionally as HMAC) of
// the bytes scripts write, which pass on unchanged to an optional target.
class KIVOHashWriter : public virtual KIVOStream, public KIVOStreamLink {
public:
	KIVOHashWriter();
	~KIVOHashWriter() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOHashWriter"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Close();
	// The stream under it closes: the hash completes as on close and
	// stays readable.
	void CloseLink() override;
	// Takes the new writer and opens it on the target's stream, or on none.
	bool Open(KIVOStream* target, QXHashWriter* writer);

private:
	// the open methods' shared steps: the writer is made before the old one goes
	// The writer is made only once self has passed its check, which can raise
	// a Lua error for a foreign self.
	static int OpenWith(lua_State* L, QXHashWriter* (*makeWriter)());

	static int _close(lua_State* L);
	static int _getChecksum(lua_State* L);
	static int _getHash(lua_State* L);
	static int _getHashBase64(lua_State* L);
	static int _getHashHex(lua_State* L);
	static int _openAdler32(lua_State* L);
	static int _openCRC32(lua_State* L);
	static int _openCRC32b(lua_State* L);
	static int _openWhirlpool(lua_State* L);
	static int _setHMACKey(lua_State* L);

	KIVOLuaSharedPtr<KIVOStream> mTarget;
	QXHashWriter* mWriter = nullptr;
};

#endif
