#ifndef KIVO_XML_PARSER_H
#define KIVO_XML_PARSER_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/text/QXXmlDocument.h"
#include "qx-util/streams/STLString.h"

class KIVOLuaProtectedStep;
class TiXmlDocument;
class TiXmlElement;

// XML documents into nested Lua tables, one table per element, read by
// TinyXML with its default settings.
class KIVOXmlParser : public KIVOGlobalClass<KIVOXmlParser, KIVOLuaObject> {
public:
	// Element levels taken: TinyXML reads elements by recursion, and each
	// level holds a few slots of the script stack while it is converted.
	static constexpr int MAX_DEPTH = QXXmlDocument::MAX_DEPTH;

	KIVOXmlParser();

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOXmlParser"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Parses the text (up to its first zero byte) once its elements are
	// known to nest no deeper than MAX_DEPTH; false with the reason when
	// the document is too deep or not well-formed. The text is read in
	// TinyXML's own encoding detection; one with neither a byte order mark
	// nor a declaration that reads alike as UTF-8 is read as UTF-8, so its
	// character references keep their whole characters.
	static bool ParseDocument(TiXmlDocument& document, const char* text, STLString& error);
	// Runs the step to push the results of a parse for scripts: the root
	// element's table; nil and the reason when refused; the step does not
	// run when there is no root element. The document is held outside the
	// step (see KIVOLuaProtectedStep), as the caller holds the text.
	static void PushDocument(KIVOLuaProtectedStep& step, KIVOLuaState& state, const char* text);
	// The same for the root element's table alone: exactly one value, nil
	// when an element nests deeper than MAX_DEPTH or the stack cannot grow.
	// False, with the reason, when the text is refused.
	static bool PushRootTable(KIVOLuaProtectedStep& step, KIVOLuaState& state, const char* text, STLString& error);

	// How many element levels the parse of the text will build (an empty
	// element counts as a level); counting stops past MAX_DEPTH.
	static int ElementDepth(const char* text);

private:
	struct Keys;
	static bool PushElementTable(KIVOLuaState& state, const TiXmlElement& element, Keys& keys);
	static bool PushElementTable(KIVOLuaState& state, const TiXmlElement& element, int depth, Keys& keys);

	static int _parseFile(lua_State* L);
	static int _parseString(lua_State* L);
};

#endif
