#ifndef KIVO_CLOSABLE_STREAM_H
#define KIVO_CLOSABLE_STREAM_H

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOStream.h"

// A script stream class Self that scripts make with new and close; Self has
// Close(). Its open methods come with the kind of stream.
template <typename Self>
class KIVOClosableStream : public virtual KIVOStream {
public:
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<Self>::Get(); }

	static void RegisterLuaType() { KIVOLuaFactoryClass<Self>::Get()->FinishRegistration(); }

protected:
	// The stream methods, close and the given ones (ending with a null entry).
	static void RegisterStreamMethods(KIVOLuaState& state, const luaL_Reg* openMethods) {
		const luaL_Reg close[] = {
			{"close", _close},
			{nullptr, nullptr},
		};
		state.RegisterFunctions(close);
		state.RegisterFunctions(openMethods);
	}

private:
	static int _close(lua_State* L) {
		KIVOLuaState state(L);
		Self* self = KIVOLogMgr::LuaSetup<Self>(state, "U");
		if (self) self->Close();
		return 0;
	}
};

#endif
