#include "kivo-util/KIVOXmlParser.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXFileStream.h"

#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <set>
#include <string>

namespace {

bool StartsWith(const char* text, const char* prefix) {
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Past the first occurrence of the mark, or at the end of the text.
const char* SkipPast(const char* p, const char* mark) {
	const char* found = strstr(p, mark);
	return found ? found + strlen(mark) : p + strlen(p);
}

// Past a character reference as TinyXML reads one: it looks for the ';'
// anywhere ahead and takes everything up to it when only digits stand
// between that ';' and a '#' (or an 'x' for the hexadecimal form), so
// "&#" and a later "#;" hold markup between them. Else past the '&' alone.
const char* SkipEntity(const char* p) {
	if (p[1] != '#' || !p[2]) return p + 1;
	const bool hex = p[2] == 'x';
	if (hex && !p[3]) return p + 1;
	const char* end = strchr(p + (hex ? 3 : 2), ';');
	if (!end) return p + 1;
	const char* q = end - 1;
	while (hex ? isxdigit(static_cast<unsigned char>(*q)) && *q != 'x' : isdigit(static_cast<unsigned char>(*q))) --q;
	return *q == (hex ? 'x' : '#') ? end + 1 : p + 1;
}

// The closing quote of a quoted value that starts after p, as TinyXML reads
// the value (character references included); null when there is none.
const char* FindClosingQuote(const char* p) {
	const char quote = *p;
	for (++p; *p; ) {
		if (*p == quote) return p;
		p = *p == '&' ? SkipEntity(p) : p + 1;
	}
	return nullptr;
}

// An element tag from its name on: past its closing '>', noting whether it
// ends in "/>". A quoted attribute value (a quote after '=') may hold '>'.
const char* SkipTag(const char* p, bool& empty) {
	char previous = 0;
	for (; *p; ++p) {
		const char c = *p;
		if (c == '>') {
			empty = previous == '/';
			return p + 1;
		}
		if ((c == '"' || c == '\'') && previous == '=') {
			const char* close = FindClosingQuote(p);
			if (!close) break;
			p = close;
			previous = 0;
			continue;
		}
		if (!isspace(static_cast<unsigned char>(c))) previous = c;
	}
	empty = false;
	return p + strlen(p);
}

bool IsSpace(char c) {
	return isspace(static_cast<unsigned char>(c)) != 0;
}

// As TinyXML starts an element name: a letter, '_', or any byte from 127 up.
bool StartsName(char c) {
	const unsigned char byte = static_cast<unsigned char>(c);
	return isalpha(byte) || c == '_' || byte >= 0x7F;
}

// A declaration ("<?xml") as TinyXML reads it: it ends at the first '>'
// outside the quoted values of its version, encoding and standalone
// attributes. Null where TinyXML gives up on the document.
const char* SkipDeclaration(const char* p) {
	p += 5;
	while (*p) {
		if (*p == '>') return p + 1;
		while (IsSpace(*p)) ++p;
		if (strncasecmp(p, "version", 7) == 0 || strncasecmp(p, "encoding", 8) == 0
			|| strncasecmp(p, "standalone", 10) == 0) {
			while (*p && (StartsName(*p) || isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.' || *p == ':')) ++p;
			while (IsSpace(*p)) ++p;
			if (*p != '=') return nullptr;
			++p;
			while (IsSpace(*p)) ++p;
			if (*p == '\'' || *p == '"') {
				const char* close = FindClosingQuote(p);
				if (!close) return nullptr;
				p = close + 1;
			} else {
				for (; *p && !IsSpace(*p) && *p != '/' && *p != '>'; ++p) {
					if (*p == '\'' || *p == '"') return nullptr;
				}
			}
		} else {
			while (*p && *p != '>' && !IsSpace(*p)) ++p;
		}
	}
	return nullptr;
}

// Read as UTF-8, TinyXML takes a lead byte and the bytes its sequence
// should have as one character, whatever they are: a sequence cut short by
// an ASCII byte swallows that byte (a '<', a quote), and the text no longer
// reads as it does byte by byte. Every lead byte is looked at, so the finding
// does not hang on where TinyXML's characters begin.
bool HasCutSequence(const char* p) {
	for (; *p; ++p) {
		const unsigned char lead = static_cast<unsigned char>(*p);
		const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
		for (int i = 1; i < length; ++i) {
			if (static_cast<unsigned char>(p[i]) < 0x80) return true;
		}
	}
	return false;
}

// TinyXML reads as UTF-8 a text that begins with the UTF-8 byte order mark
// or (from there on) one that declares itself.
bool MayReadAsUtf8(const char* text) {
	return strncmp(text, "\xEF\xBB\xBF", 3) == 0 || strcasestr(text, "<?xml") != nullptr;
}

// Newlines as TinyXML's own file loader leaves them: CR LF and a lone CR
// become LF.
std::string NormalizeNewlines(const std::string& bytes) {
	std::string text;
	text.reserve(bytes.size());
	for (size_t i = 0; i < bytes.size(); ++i) {
		if (bytes[i] == '\r') {
			text.push_back('\n');
			if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
		} else {
			text.push_back(bytes[i]);
		}
	}
	return text;
}

} // namespace

KIVOXmlParser::KIVOXmlParser() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVOXmlParser::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOXmlParser>::Get();
}

void KIVOXmlParser::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOXmlParser>::Get()->FinishRegistration();
}

void KIVOXmlParser::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"parseFile", _parseFile},
		{"parseString", _parseString},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// TinyXML recurses once per element level and has no limit of its own, so
// the text is measured first. The count follows how TinyXML tells nodes
// apart: comments, CDATA sections, declarations and other "<?" or "<!"
// nodes open no element; '<' then a letter, '_' or a byte from 127 up does.
// Where the two could read a malformed text apart, this counts deeper.
int KIVOXmlParser::ElementDepth(const char* text) {
	if (MayReadAsUtf8(text) && HasCutSequence(text)) {
		// no byte-wise scan follows such a reading: every element start counts
		int starts = 0;
		for (const char* p = text; *p && starts <= MAX_DEPTH; ++p) {
			if (*p == '<' && StartsName(p[1])) ++starts;
		}
		return starts;
	}
	int depth = 0;
	int deepest = 0;
	const char* p = text;
	while (*p && deepest <= MAX_DEPTH) {
		if (*p != '<') {
			p = *p == '&' ? SkipEntity(p) : p + 1;
			continue;
		}
		if (StartsWith(p, "<!--")) {
			p = SkipPast(p + 4, "-->");
		} else if (StartsWith(p, "<![CDATA[")) {
			p = SkipPast(p + 9, "]]>");
		} else if (p[1] == '/') {
			if (depth > 0) --depth;
			p = SkipPast(p + 2, ">");
		} else if (StartsName(p[1])) {
			bool empty = false;
			p = SkipTag(p + 1, empty);
			if (!empty && ++depth > deepest) deepest = depth;
		} else if (strncasecmp(p, "<?xml", 5) == 0) {
			p = SkipDeclaration(p);
			if (!p) break;
		} else {
			// anything else TinyXML passes over up to the next '>'
			p = SkipPast(p + 1, ">");
		}
	}
	return deepest;
}

bool KIVOXmlParser::ParseDocument(TiXmlDocument& document, const char* text, STLString& error) {
	if (ElementDepth(text) > MAX_DEPTH) {
		error = STLString("Elements nested deeper than ") + std::to_string(MAX_DEPTH) + " levels.";
		return false;
	}
	// Read as UTF-8, TinyXML steps over a lead byte's whole sequence even
	// where the text ends inside it, and reads on past the end: zero bytes
	// enough for the longest sequence keep it inside the text.
	std::string padded(text);
	padded.append(3, '\0');
	document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
	if (!document.Error()) return true;
	error = document.ErrorDesc();
	// TinyXML knows no place for some errors (an element left open)
	if (document.ErrorRow() > 0) {
		error += " (line " + std::to_string(document.ErrorRow()) + ", column " + std::to_string(document.ErrorCol()) + ")";
	}
	return false;
}

int KIVOXmlParser::PushDocument(KIVOLuaState& state, const char* text) {
	TiXmlDocument document;
	STLString error;
	if (!ParseDocument(document, text, error)) {
		state.Push();
		state.Push(error.c_str());
		return 2;
	}
	const TiXmlElement* root = document.RootElement();
	if (!root) return 0;
	PushElementTable(state, *root);
	return 1;
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element) {
	return PushElementTable(state, element, 1);
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element, int depth) {
	// the element's table, its children table, a list and a child's table
	if (depth > MAX_DEPTH || !lua_checkstack(state, 4)) {
		lua_pushnil(state);
		return false;
	}
	bool whole = true;
	lua_newtable(state);
	state.SetField(-1, "type", element.Value());

	if (const TiXmlAttribute* attribute = element.FirstAttribute()) {
		lua_newtable(state);
		for (; attribute; attribute = attribute->Next()) state.SetField(-1, attribute->Name(), attribute->Value());
		lua_setfield(state, -2, "attributes");
	}

	std::set<std::string> names;
	for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
		names.insert(child->Value());
	}
	if (!names.empty()) {
		lua_newtable(state);
		for (const std::string& name : names) {
			lua_newtable(state);
			int key = 0;
			for (const TiXmlElement* child = element.FirstChildElement(name.c_str()); child;
				 child = child->NextSiblingElement(name.c_str())) {
				whole = PushElementTable(state, *child, depth + 1) && whole;
				lua_rawseti(state, -2, ++key);
			}
			lua_setfield(state, -2, name.c_str());
		}
		lua_setfield(state, -2, "children");
	}

	const TiXmlNode* first = element.FirstChild();
	if (first && first->ToText()) state.SetField(-1, "value", first->Value());
	return whole;
}

int KIVOXmlParser::_parseFile(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	const char* fileName = state.ReadValue<const char*>(1, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	QXFileStream file;
	if (!file.OpenForRead(fileName)) return 0;
	std::string bytes(file.GetLength(), '\0');
	const uint32_t read = file.ReadBytes(&bytes[0], static_cast<uint32_t>(bytes.size()));
	file.Close();
	// a file that reads short is as unreadable as one that does not open
	if (read != bytes.size()) return 0;
	return PushDocument(state, NormalizeNewlines(bytes).c_str());
}

int KIVOXmlParser::_parseString(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	return PushDocument(state, state.ReadValue<const char*>(1, ""));
}
