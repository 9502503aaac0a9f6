/*
 * Declares the manager that hands out the shared vertex formats by ID.
 */
#ifndef KIVO_VERTEX_FORMAT_MGR_H
#define KIVO_VERTEX_FORMAT_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class KIVOVertexFormat;

// The vertex layouts the engine's own drawing uses, made on first request.
class KIVOVertexFormatMgr : public KIVOGlobalClass<KIVOVertexFormatMgr, KIVOLuaObject> {
public:
	// The IDs index mFormats directly, so they must run from 0 without gaps, with TOTAL_FORMATS as
	// their count.
	enum : uint32_t {
		XYZC = 0,
		XYZWC = 1,
		XYZWUVC = 2, // the device's vertex stream
		TOTAL_FORMATS = 3,
	};

	KIVOVertexFormatMgr();
	~KIVOVertexFormatMgr() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOVertexFormatMgr"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	KIVOVertexFormat& GetFormat(uint32_t formatID);

private:
	static int _getFormat(lua_State* L);

	// An entry is null until GetFormat first makes that format.
	KIVOVertexFormat* mFormats[TOTAL_FORMATS] = {nullptr, nullptr, nullptr};
};

#endif
