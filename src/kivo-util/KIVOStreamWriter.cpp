#include "kivo-util/KIVOStreamWriter.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXBase64Writer.h"
#include "qx-util/QXDeflateWriter.h"

KIVOStreamWriter::KIVOStreamWriter() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVOLuaClass* KIVOStreamWriter::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOStreamWriter>::Get();
}

void KIVOStreamWriter::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOStreamWriter>::Get()->FinishRegistration();
}

void KIVOStreamWriter::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_LEVEL", DEFAULT_LEVEL);
	state.SetField(-1, "DEFAULT_WBITS", DEFAULT_WBITS);
}

void KIVOStreamWriter::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"close", _close},
		{"openBase64", _openBase64},
		{"openDeflate", _openDeflate},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOStreamWriter::_close(lua_State* L) {
	return CloseMethod<KIVOStreamWriter>(L);
}

int KIVOStreamWriter::_openBase64(lua_State* L) {
	return OpenMethod<KIVOStreamWriter>(L, [](KIVOLuaState&) -> QXStreamWriter* { return new QXBase64Writer(); });
}

int KIVOStreamWriter::_openDeflate(lua_State* L) {
	return OpenMethod<KIVOStreamWriter>(L, [](KIVOLuaState& state) -> QXStreamWriter* {
		QXDeflateWriter* writer = new QXDeflateWriter();
		writer->SetCompressionLevel(state.ReadValue<int32_t>(3, DEFAULT_LEVEL));
		writer->SetWindowBits(state.ReadValue<int32_t>(4, DEFAULT_WBITS));
		return writer;
	});
}
