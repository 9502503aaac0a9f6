#ifndef KIVO_JSON_PARSER_H
#define KIVO_JSON_PARSER_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstddef>
#include <string>

typedef struct json_t json_t;

// JSON text to Lua values and Lua tables to JSON text, through jansson.
class KIVOJsonParser : public KIVOGlobalClass<KIVOJsonParser, KIVOLuaObject> {
public:
	// Levels of arrays and objects taken in either direction, as deep as
	// jansson reads; each level holds a few slots of the script stack and a
	// native call level.
	static constexpr int MAX_DEPTH = 2048;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOJsonParser"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Pushes the Lua value of the JSON value; false (the stack as it was)
	// when the document nests deeper than MAX_DEPTH or the stack cannot grow.
	static bool PushJson(KIVOLuaState& state, json_t* value);
	// What decode returns for the text: its value; or nil and the error
	// table jansson's reading gives. An error raised while the values are
	// made (a script's __gc, memory) is raised again once ours is let go.
	static int Decode(lua_State* L, const char* text, size_t length);
	// The JSON text of the table at the index, as jansson's dump with the
	// flags writes it, strings whole (a zero byte as \u0000); false when
	// refused, with the reason: a table inside itself or deeper than
	// MAX_DEPTH, a string or key that is not UTF-8, a number that is not
	// finite. When an __index metamethod raises an error, status is its Lua
	// status and the error value is on top of the stack.
	static bool EncodeTable(lua_State* L, int index, size_t flags, std::string& text, int& status,
		const char** reason = nullptr);
	// What encode returns for the table at the index: its text, or nil and
	// the reason when refused. An error raised on the way (a metamethod's,
	// memory) is raised again once ours is let go.
	static int Encode(lua_State* L, int index, size_t flags);

private:
	static int _decode(lua_State* L);
	static int _encode(lua_State* L);
	// makes jansson allocate through the qx_ functions, from an arena while
	// a document is read
	static void UseDocumentArena();
};

#endif
