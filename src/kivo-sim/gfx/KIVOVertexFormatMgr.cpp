/*
 * Makes the engine's own vertex formats on demand and keeps them until the manager is destroyed.
 * GetFormat builds and pins a format at its first request and returns the same object afterwards,
 * to engine code and scripts alike. An attribute declared on a returned format therefore changes
 * it for everyone who uses it.
 */
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "qx-gfx/qgl.h"
#include "qx-base/QXAssert.h"

KIVOVertexFormatMgr::KIVOVertexFormatMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOVertexFormatMgr::~KIVOVertexFormatMgr() {
	for (KIVOVertexFormat*& format : mFormats) {
		UnpinObject(format);
		format = nullptr;
	}
}

KIVOLuaClass* KIVOVertexFormatMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOVertexFormatMgr>::Get();
}

void KIVOVertexFormatMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOVertexFormatMgr>::Get()->FinishRegistration();
}

void KIVOVertexFormatMgr::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "XYZC", static_cast<uint32_t>(XYZC));
	state.SetField(-1, "XYZWC", static_cast<uint32_t>(XYZWC));
	state.SetField(-1, "XYZWUVC", static_cast<uint32_t>(XYZWUVC));
	const luaL_Reg functions[] = {
		{"getFormat", _getFormat},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

KIVOVertexFormat& KIVOVertexFormatMgr::GetFormat(uint32_t formatID) {
	// A larger ID would index past mFormats, so _getFormat checks the range before it calls.
	QX_ASSERT(formatID < TOTAL_FORMATS);
	if (mFormats[formatID]) return *mFormats[formatID];

	// mFormats holds plain pointers, so the pin is what keeps the format; the destructor undoes
	// it.
	KIVOVertexFormat* format = MakeHeld<KIVOVertexFormat>([this](KIVOVertexFormat* made) { PinObject(made); });
	mFormats[formatID] = format;

	// GL locations 0, 1, 2 are what the built-in shaders bind their
	// "position", "uv" and "color" inputs to.
	switch (formatID) {
		case XYZC:
			format->DeclareAttribute(0, QGL_FLOAT, 3, KIVOVertexFormat::ROLE_COORD, false);
			format->DeclareAttribute(1, QGL_UNSIGNED_BYTE, 4, KIVOVertexFormat::ROLE_COLOR, true);
			break;
		case XYZWC:
			format->DeclareAttribute(0, QGL_FLOAT, 4, KIVOVertexFormat::ROLE_COORD, false);
			format->DeclareAttribute(1, QGL_UNSIGNED_BYTE, 4, KIVOVertexFormat::ROLE_COLOR, true);
			break;
		// Offsets are 0, 16 and 24, which makes a vertex of 28 bytes; code that writes such
		// vertices must follow this order.
		case XYZWUVC:
			format->DeclareAttribute(0, QGL_FLOAT, 4, KIVOVertexFormat::ROLE_COORD, false);
			format->DeclareAttribute(1, QGL_FLOAT, 2, KIVOVertexFormat::ROLE_TEX_COORD, false);
			format->DeclareAttribute(2, QGL_UNSIGNED_BYTE, 4, KIVOVertexFormat::ROLE_COLOR, true);
			break;
	}
	return *format;
}

int KIVOVertexFormatMgr::_getFormat(lua_State* L) {
	KIVOLuaState state(L);
	// The default is out of range, so falling back to it gives the script no value.
	const uint32_t formatID = state.ReadValue<uint32_t>(1, 0xFFFFFFFF);
	if (formatID >= TOTAL_FORMATS) return 0;
	state.Push(static_cast<KIVOLuaObject*>(&Get()->GetFormat(formatID)));
	return 1;
}
