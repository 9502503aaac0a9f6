#include "kivo-util/KIVOStreamReader.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXBase64Reader.h"
#include "qx-util/QXDeflateReader.h"

KIVOStreamReader::KIVOStreamReader() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVOLuaClass* KIVOStreamReader::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOStreamReader>::Get();
}

void KIVOStreamReader::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOStreamReader>::Get()->FinishRegistration();
}

void KIVOStreamReader::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_WBITS", DEFAULT_WBITS);
}

void KIVOStreamReader::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"close", _close},
		{"openBase64", _openBase64},
		{"openDeflate", _openDeflate},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOStreamReader::_close(lua_State* L) {
	return CloseMethod<KIVOStreamReader>(L);
}

int KIVOStreamReader::_openBase64(lua_State* L) {
	return OpenMethod<KIVOStreamReader>(L, [](KIVOLuaState&) -> QXStreamReader* { return new QXBase64Reader(); });
}

int KIVOStreamReader::_openDeflate(lua_State* L) {
	return OpenMethod<KIVOStreamReader>(L, [](KIVOLuaState& state) -> QXStreamReader* {
		QXDeflateReader* reader = new QXDeflateReader();
		reader->SetWindowBits(state.ReadValue<int32_t>(3, DEFAULT_WBITS));
		return reader;
	});
}
