#ifndef KIVO_EASE_TYPE_H
#define KIVO_EASE_TYPE_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

// Publishes the ease curve numbers to scripts as constants of its class
// table (KIVOEaseType.SMOOTH, ...). The curves themselves are QXEase's.
class KIVOEaseType : public KIVOGlobalClass<KIVOEaseType, KIVOLuaObject> {
public:
	KIVOEaseType() {}
	~KIVOEaseType() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOEaseType"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();
};

#endif
