// XML, against TinyXML's own parse. The engine measures the nesting before
// it lets TinyXML's recursive parse run: the measure must be the depth of
// the tree TinyXML builds, a document within the limit must parse as
// TinyXML parses it alone (the same verdict, the same tree), and one past
// it must be refused. The text then goes through the script parser's
// conversion to tables.
//
// Kept on purpose: text with neither a byte order mark nor a declaration
// that reads alike as UTF-8 is parsed as UTF-8, so a character reference
// (&#...;) keeps its whole character; TinyXML alone keeps its low byte. Such
// documents are compared by verdict and depth only.
#include "FuzzCheck.h"

#include "qx-util/text/QXXmlDocument.h"
#include "qx-util/streams/STLString.h"
#include "kivo-util/AKUUtil.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The element levels of the tree TinyXML built, counted by recursion as
// its own walks go (the input is small enough for the stack).
int Depth(const TiXmlNode& node) {
	int deepest = 0;
	for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
		deepest = std::max(deepest, Depth(*child));
	}
	return node.ToElement() ? deepest + 1 : deepest;
}

std::string Printed(const TiXmlDocument& document) {
	TiXmlPrinter printer;
	document.Accept(&printer);
	return printer.Str();
}

int PushText(lua_State* L, void* user) {
	const std::string& text = *static_cast<const std::string*>(user);
	lua_pushlstring(L, text.data(), text.size());
	return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUUtilSetupContext);
	// up to the first zero byte, as both read it
	const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

	const int measured = QXXmlDocument::ElementDepth(text.c_str());
	TiXmlDocument engine;
	STLString error;
	const bool parsed = QXXmlDocument::Parse(engine, text.c_str(), error);

	// TinyXML alone, on the same padding the engine gives it (its reads can
	// look a few bytes past the end)
	std::string padded = text;
	padded.append(3, '\0');
	TiXmlDocument library;
	library.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
	const int built = Depth(library);
	const int limit = QXXmlDocument::MAX_DEPTH;
	if (built > limit || measured > limit) {
		FuzzExpectSame("whether the document is too deep", measured > limit ? "too deep" : std::to_string(measured),
			built > limit ? "too deep" : std::to_string(built));
		FuzzExpectSame("a document past the limit", parsed ? "parsed" : "refused", "refused");
	} else {
		FuzzExpectSame("how deep the elements nest", std::to_string(measured), std::to_string(built));
		FuzzExpectVerdict("whether the document parses", parsed, error.c_str(), !library.Error(),
			library.Error() ? library.ErrorDesc() : "");
		if (parsed && text.find("&#") == std::string::npos) {
			FuzzExpectSame("the tree", Printed(engine), Printed(library));
		}
	}

	FuzzRunLua("local text = ... KIVOXmlParser.parseString(text)", PushText, const_cast<std::string*>(&text));
	return 0;
}
