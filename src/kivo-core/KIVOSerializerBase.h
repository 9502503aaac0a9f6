#ifndef KIVO_SERIALIZER_BASE_H
#define KIVO_SERIALIZER_BASE_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

// An object met by the serializer or registered by the deserializer.
struct KIVOSerializerObjectEntry {
	KIVOLuaObject* mObject = nullptr;
	// keeps the object alive while the serializer holds it; the deserializer
	// leaves it empty, the file's objects table keeps its objects
	KIVOLuaStrongRef mUserdataRef;
	// the deserializer's only way to tell that a registered object was
	// collected since, so its id names nothing rather than freed memory
	KIVOLuaWeakRef mUserdataWeakRef;
	STLString mClassName;
};

// What writing and reading serialized object files share: objects and
// tables by id, the id being the address Lua reports for the value. Ids only
// name declarations within one file.
class KIVOSerializerBase : public virtual KIVOLuaObject {
public:
	KIVOSerializerBase();
	virtual const char* FileMagic() const { return "--KIVO"; }
	virtual void ClearAll();
	~KIVOSerializerBase() override;

	const char* TypeName() const override { return "KIVOSerializerBase"; }

	// The id of the object's userdata, recording nothing; 0 for null.
	uintptr_t GetID(KIVOLuaObject* object);
	static uintptr_t GetID(KIVOLuaState& state, int index);

protected:
	STLMap<uintptr_t, KIVOSerializerObjectEntry> mObjectMap;
	STLMap<uintptr_t, KIVOLuaStrongRef> mTableMap;
};

#endif
