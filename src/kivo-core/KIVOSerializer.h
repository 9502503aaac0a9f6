#ifndef KIVO_SERIALIZER_H
#define KIVO_SERIALIZER_H

#include "kivo-core/KIVOSerializerBase.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

class QXStream;

// Writes graphs of engine objects and Lua tables as a Lua chunk that rebuilds
// them when run with a deserializer.
class KIVOSerializer : public KIVOSerializerBase {
public:
	KIVOSerializer();
	void ClearAll() override;
	~KIVOSerializer() override;
	virtual const char* DeserializerTypeName() const { return "KIVODeserializer"; }
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOSerializer"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// The id of the value; a table or engine object met for the first time
	// is recorded along with everything reachable from it.
	uintptr_t AffirmMemberID(KIVOLuaState& state, int index);
	// For write hooks referring to other objects; 0 for null.
	uintptr_t AffirmMemberID(KIVOLuaObject* object);
	uintptr_t AddReturnValue(KIVOLuaState& state, int index);

	// false when the stream took fewer bytes than were written to it
	bool WriteToStream(QXStream& stream);
	// The file is written beside its target and renamed over it only once
	// complete, so a failed save leaves the previous one in place.
	bool WriteToFile(const char* fileName);
	// WriteToFile for scripts: a failure is logged with its reason
	bool SaveToFile(const char* fileName);
	STLString WriteToString();

	// Lua text of a number that reads back as exactly the same number.
	static STLString NumberText(double value);
	// Lua text of a quoted string that reads back byte for byte.
	static STLString QuotedText(const char* bytes, size_t length);

private:
	static int _exportToFile(lua_State* L);
	static int _exportToString(lua_State* L);
	static int _serialize(lua_State* L);
	static int _serializeToFile(lua_State* L);
	static int _serializeToString(lua_State* L);

	uintptr_t AffirmMemberID(KIVOLuaState& state, int index, int depth);
	// what the object's member table reaches, and what the table at the index holds
	void AffirmMembers(KIVOLuaState& state, KIVOLuaObject& object, int depth);
	void AffirmTableContents(KIVOLuaState& state, int index, int depth);
	// re-walks the recorded tables, so what scripts put in them after handing
	// them over is recorded too
	void RefreshTables(KIVOLuaState& state);
	bool IsRecorded(uintptr_t id) const { return mObjectMap.contains(id) || mTableMap.contains(id); }
	// the text that builds the whole file; its parts that Lua calls are made
	// for are kept in members, which a Lua error raised meanwhile (memory
	// running out, a script's __gc) does not leak as it would locals
	STLString BuildText();
	// once a text was handed on: the objects it initialized are no longer
	// pending, and later texts declare them without initializers
	void LetGoOfWritten();

	void WriteTableInitializers(KIVOLuaState& state, STLString& text);
	// from the pending object at `written` on, counting each one written
	void WriteObjectInitializers(KIVOLuaState& state, STLString& text, size_t& written);
	// false, writing nothing, for a key that is neither number nor string
	bool WriteKey(KIVOLuaState& state, int index, const char* prefix, STLString& text);
	// booleans, numbers, strings and light userdata; false for the rest
	static bool WritePlainValue(KIVOLuaState& state, int index, STLString& text);
	// whether it wrote an entry
	bool WriteInlineTable(KIVOLuaState& state, int index, int level, STLString& text);

	// objects met whose initializers the next text writes, in the order met
	STLArray<uintptr_t> mPending;
	STLList<uintptr_t> mReturnList;
	STLString mTableInitializers;
	STLString mObjectInitializers;
	// the class name of an object being recorded, until its entry is made
	STLString mNewClassName;
};

#endif
