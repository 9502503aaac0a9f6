#ifndef KIVO_STREAM_WRITER_H
#define KIVO_STREAM_WRITER_H

#include "kivo-util/KIVOCodecStream.h"

// Encodes into base64 or deflates what scripts write to it and writes the
// result into another script stream; close finishes the encoding.
class KIVOStreamWriter : public KIVOCodecStream<QXStreamWriter> {
public:
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

	KIVOStreamWriter();

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOStreamWriter"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

private:
	static int _close(lua_State* L);
	static int _openBase64(lua_State* L);
	static int _openDeflate(lua_State* L);
};

#endif
