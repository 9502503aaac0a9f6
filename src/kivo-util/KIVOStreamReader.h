#ifndef KIVO_STREAM_READER_H
#define KIVO_STREAM_READER_H

#include "kivo-util/KIVOCodecStream.h"

// Decodes base64 or inflates deflate data that it reads from another script
// stream, as scripts read from it.
class KIVOStreamReader : public KIVOCodecStream<QXStreamReader> {
public:
	static constexpr int DEFAULT_WBITS = -15;

	KIVOStreamReader();

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOStreamReader"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

private:
	static int _close(lua_State* L);
	static int _openBase64(lua_State* L);
	static int _openDeflate(lua_State* L);
};

#endif
