#ifndef KIVO_OPENABLE_STREAM_H
#define KIVO_OPENABLE_STREAM_H

#include "kivo-util/KIVOClosableStream.h"

// A script stream over one thing at a time (a file, a data buffer), with the
// script methods close and open. Self has Close(), OPEN_SIGNATURE and
// OpenFromLua(state), which opens on the arguments from 2 on, the stream
// closed before, and pushes its results.
template <typename Self>
class KIVOOpenableStream : public KIVOClosableStream<Self> {
public:
	void FillInterfaceTable(KIVOLuaState& state) override {
		KIVOStream::FillInterfaceTable(state);
		const luaL_Reg methods[] = {
			{"open", _open},
			{nullptr, nullptr},
		};
		KIVOClosableStream<Self>::RegisterStreamMethods(state, methods);
	}

private:
	static int _open(lua_State* L) {
		KIVOLuaState state(L);
		Self* self = KIVOLogMgr::LuaSetup<Self>(state, Self::OPEN_SIGNATURE);
		if (!self) return 0;
		self->Close();
		return self->OpenFromLua(state);
	}
};

#endif
