#ifndef TARNWICK_INFO_H
#define TARNWICK_INFO_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"

// The game's build information for its scripts: the host writes version,
// build number and build kind into the class table at launch, and scripts
// read them as fields of the global TarnwickInfo.
class TarnwickInfo : public KIVOGlobalClass<TarnwickInfo, KIVOGlobalEventSource> {
public:
	TarnwickInfo();
	~TarnwickInfo() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "TarnwickInfo"; }
	static void RegisterLuaType();

	// Stores the value on top of L's stack under the string key below it;
	// both stay on the stack for the caller.
	static void SetInfoValue(lua_State* L);
};

#endif
