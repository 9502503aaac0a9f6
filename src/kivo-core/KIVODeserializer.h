#ifndef KIVO_DESERIALIZER_H
#define KIVO_DESERIALIZER_H

#include "kivo-core/KIVOSerializerBase.h"
#include "kivo-core/RTTIBase.h"

#include <cstdint>

// What a running serialized object file talks to: it records each re-created
// object under the id the file gives it, so read hooks can turn ids back into
// objects. The file itself is run by the ordinary Lua loaders.
class KIVODeserializer : public KIVOSerializerBase {
public:
	KIVODeserializer();
	~KIVODeserializer() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODeserializer"; }
	void FillClassTable(KIVOLuaState&) override {}
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// A member id as a file carries it: a number, or a light userdata; 0
	// for anything else.
	static uintptr_t ReadMemberID(KIVOLuaState& state, int index);

	KIVOLuaObject* MemberIDToObject(uintptr_t id);
	template <typename T>
	T* MemberIDToObject(uintptr_t id) {
		KIVOLuaObject* object = MemberIDToObject(id);
		return object ? static_cast<RTTIBase*>(object)->AsType<T>() : nullptr;
	}

private:
	static int _initObject(lua_State* L);
	static int _registerObjectID(lua_State* L);
};

#endif
