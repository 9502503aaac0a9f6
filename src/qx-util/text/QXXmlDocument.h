#ifndef QX_XML_DOCUMENT_H
#define QX_XML_DOCUMENT_H

#include "qx-util/streams/STLString.h"

#include <string>

class TiXmlDocument;

// TinyXML documents parsed safely: the nesting is measured before TinyXML's
// recursive parse runs, and that parse runs on a stack of its own.
class QXXmlDocument {
public:
	// Element levels taken: TinyXML reads elements by recursion, and each
	// level costs its readers stack.
	static constexpr int MAX_DEPTH = 512;

	// Parses the text (up to its first zero byte) once its elements are
	// known to nest no deeper than MAX_DEPTH; false with the reason when
	// the document is too deep or not well-formed. The text is read in
	// TinyXML's own encoding detection; one with neither a byte order mark
	// nor a declaration that reads alike as UTF-8 is read as UTF-8, so its
	// character references keep their whole characters.
	static bool Parse(TiXmlDocument& document, const char* text, STLString& error);

	// How many element levels the parse of the text will build (an empty
	// element counts as a level); counting stops past MAX_DEPTH.
	static int ElementDepth(const char* text);

	// A file's bytes through the qx_ file functions, newlines as TinyXML's
	// own file loader leaves them; false when it cannot be read whole.
	static bool ReadFile(const char* fileName, std::string& text);
};

#endif
