#include "kivo-util/KIVOXmlParser.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXFileStream.h"

#include <tinyxml.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// TinyXML's reading of a text, step for step, without building anything and
// without recursion: every lexical step is TinyXML's own helper, so the
// nesting found is the nesting its recursive parse will meet. Only the
// order in which TinyXML's parse functions call those helpers is kept here.
class TinyXmlNesting : public TiXmlBase {
public:
	// How deep the elements nest as TinyXML reads the text in the encoding
	// (which, left unknown, follows the text as TinyXML's does); counting
	// stops past the limit.
	static int Depth(const char* p, TiXmlEncoding& encoding, int limit);

private:
	enum class Node { ELEMENT, DECLARATION, COMMENT, CDATA, UNKNOWN };

	static Node Identify(const char* p, TiXmlEncoding encoding);
	static const char* ReadAttribute(const char* p, TIXML_STRING& name, TIXML_STRING& value, TiXmlEncoding encoding);
	static const char* ReadDeclaration(const char* p, TIXML_STRING& declaredEncoding, TiXmlEncoding encoding);
	static const char* ReadLeaf(Node node, const char* p, TiXmlEncoding encoding);
	static const char* ReadTag(const char* p, TIXML_STRING& name, bool& empty, TiXmlEncoding encoding);
	static const char* ReadEndTag(const char* p, const TIXML_STRING& name, TiXmlEncoding encoding);
	static TiXmlEncoding DeclaredEncoding(const TIXML_STRING& declared);
};

// as a node of the document or of an element starts, at its '<'
TinyXmlNesting::Node TinyXmlNesting::Identify(const char* p, TiXmlEncoding encoding) {
	if (StringEqual(p, "<?xml", true, encoding)) return Node::DECLARATION;
	if (StringEqual(p, "<!--", false, encoding)) return Node::COMMENT;
	if (StringEqual(p, "<![CDATA[", false, encoding)) return Node::CDATA;
	if (StringEqual(p, "<!", false, encoding)) return Node::UNKNOWN;
	if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_') return Node::ELEMENT;
	return Node::UNKNOWN;
}

// Null where TinyXML gives up on the document.
const char* TinyXmlNesting::ReadAttribute(const char* p, TIXML_STRING& name, TIXML_STRING& value, TiXmlEncoding encoding) {
	p = SkipWhiteSpace(p, encoding);
	if (!p || !*p) return nullptr;
	p = ReadName(p, &name, encoding);
	if (!p || !*p) return nullptr;
	p = SkipWhiteSpace(p, encoding);
	if (!p || !*p || *p != '=') return nullptr;
	p = SkipWhiteSpace(p + 1, encoding);
	if (!p || !*p) return nullptr;
	if (*p == '\'') return ReadText(p + 1, &value, false, "'", false, encoding);
	if (*p == '"') return ReadText(p + 1, &value, false, "\"", false, encoding);
	value.clear();
	for (; p && *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>'; ++p) {
		if (*p == '\'' || *p == '"') return nullptr;
		value += *p;
	}
	return p;
}

const char* TinyXmlNesting::ReadDeclaration(const char* p, TIXML_STRING& declaredEncoding, TiXmlEncoding encoding) {
	TIXML_STRING name;
	TIXML_STRING value;
	declaredEncoding.clear();
	p += 5;
	while (p && *p) {
		if (*p == '>') return p + 1;
		p = SkipWhiteSpace(p, encoding);
		const bool encodingAttribute = *p && StringEqual(p, "encoding", true, encoding);
		if (encodingAttribute || (*p && (StringEqual(p, "version", true, encoding) || StringEqual(p, "standalone", true, encoding)))) {
			value.clear();
			p = ReadAttribute(p, name, value, encoding);
			if (encodingAttribute) declaredEncoding = value;
		} else {
			while (p && *p && *p != '>' && !IsWhiteSpace(*p)) ++p;
		}
	}
	return nullptr;
}

// A comment, CDATA section or other node that holds no element: past it.
const char* TinyXmlNesting::ReadLeaf(Node node, const char* p, TiXmlEncoding encoding) {
	if (node == Node::COMMENT) {
		for (p += 4; p && *p && !StringEqual(p, "-->", false, encoding); ++p) {}
		return p && *p ? p + 3 : p;
	}
	if (node == Node::CDATA) {
		for (p += 9; p && *p && !StringEqual(p, "]]>", false, encoding); ++p) {}
		TIXML_STRING ignored;
		return ReadText(p, &ignored, false, "]]>", false, encoding);
	}
	for (++p; p && *p && *p != '>'; ++p) {}
	return p && *p == '>' ? p + 1 : p;
}

// An element's start tag from its '<': past the tag, with the element's
// name; null where TinyXML gives up.
const char* TinyXmlNesting::ReadTag(const char* p, TIXML_STRING& name, bool& empty, TiXmlEncoding encoding) {
	p = ReadName(SkipWhiteSpace(p + 1, encoding), &name, encoding);
	if (!p || !*p) return nullptr;
	std::set<TIXML_STRING> attributes;
	TIXML_STRING attribute;
	TIXML_STRING value;
	while (p && *p) {
		p = SkipWhiteSpace(p, encoding);
		if (!p || !*p) return nullptr;
		if (*p == '/') {
			empty = true;
			return p[1] == '>' ? p + 2 : nullptr;
		}
		if (*p == '>') {
			empty = false;
			return p + 1;
		}
		p = ReadAttribute(p, attribute, value, encoding);
		if (!p || !*p || !attributes.insert(attribute).second) return nullptr;
	}
	return nullptr;
}

// At the "</" that ends an element's content: past the end tag, or null
// where it does not close that element.
const char* TinyXmlNesting::ReadEndTag(const char* p, const TIXML_STRING& name, TiXmlEncoding encoding) {
	const TIXML_STRING endTag = "</" + name;
	if (!StringEqual(p, endTag.c_str(), false, encoding)) return nullptr;
	p = SkipWhiteSpace(p + endTag.length(), encoding);
	return p && *p == '>' ? p + 1 : nullptr;
}

TiXmlEncoding TinyXmlNesting::DeclaredEncoding(const TIXML_STRING& declared) {
	if (declared.empty() || StringEqual(declared.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN)
		|| StringEqual(declared.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN)) {
		return TIXML_ENCODING_UTF8;
	}
	return TIXML_ENCODING_LEGACY;
}

int TinyXmlNesting::Depth(const char* p, TiXmlEncoding& encoding, int limit) {
	if (!p || !*p) return 0;
	if (encoding == TIXML_ENCODING_UNKNOWN && strncmp(p, "\xEF\xBB\xBF", 3) == 0) encoding = TIXML_ENCODING_UTF8;
	// the names of the elements open around p, innermost last
	std::vector<TIXML_STRING> open;
	int deepest = 0;
	TIXML_STRING text;
	TIXML_STRING declared;
	const char* withWhiteSpace = p;
	p = SkipWhiteSpace(p, encoding);
	while (p && *p && deepest <= limit) {
		if (*p != '<') {
			// text: inside an element; TinyXML's document stops at it
			if (open.empty()) break;
			p = ReadText(IsWhiteSpaceCondensed() ? p : withWhiteSpace, &text, true, "<", false, encoding);
			p = p && *p ? p - 1 : nullptr;
		} else if (!open.empty() && StringEqual(p, "</", false, encoding)) {
			p = ReadEndTag(p, open.back(), encoding);
			open.pop_back();
		} else {
			const Node node = Identify(p, encoding);
			if (node == Node::ELEMENT) {
				// TinyXML keeps an element whose tag it cannot read
				deepest = std::max(deepest, static_cast<int>(open.size()) + 1);
				bool empty = false;
				TIXML_STRING name;
				p = ReadTag(p, name, empty, encoding);
				if (p && !empty) open.push_back(name);
			} else if (node == Node::DECLARATION) {
				p = ReadDeclaration(p, declared, encoding);
				if (open.empty() && encoding == TIXML_ENCODING_UNKNOWN) encoding = DeclaredEncoding(declared);
			} else {
				p = ReadLeaf(node, p, encoding);
			}
		}
		withWhiteSpace = p;
		p = SkipWhiteSpace(p, encoding);
	}
	return deepest;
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

namespace {

// TinyXML's parse takes about two hundred bytes of stack per element level:
// the parse runs on a stack of its own, room for far more levels than the
// nesting check lets through, so a reading the check still gets wrong ends
// in a refused document, not an overflow.
constexpr size_t PARSE_STACK_BYTES = 8u << 20;

// The deepest element of the parsed tree, walked without recursion.
int TreeDepth(const TiXmlDocument& document) {
	int depth = 0;
	int deepest = 0;
	const TiXmlNode* node = document.FirstChild();
	while (node) {
		if (node->ToElement()) deepest = std::max(deepest, depth + 1);
		if (node->FirstChild()) {
			node = node->FirstChild();
			++depth;
			continue;
		}
		while (node && !node->NextSibling()) {
			node = node->Parent() == &document ? nullptr : node->Parent();
			--depth;
		}
		if (node) node = node->NextSibling();
	}
	return deepest;
}

struct ParseJob {
	TiXmlDocument& document;
	const char* text;
	STLString& error;
	bool parsed;
};

// Read as UTF-8, TinyXML steps over a lead byte's whole sequence even where
// the text ends inside it, and reads on past the end: zero bytes enough for
// the longest sequence keep it inside the text.
std::string Padded(const char* text) {
	std::string padded(text);
	padded.append(3, '\0');
	return padded;
}

// How deep the elements nest as the parse will read the text, and the
// encoding to parse it in: a text that neither starts with a byte order
// mark nor declares itself is UTF-8, XML's default; one that declares an
// encoding is read in it, as TinyXML's detection does.
int MeasureNesting(const char* text, TiXmlEncoding& parseEncoding) {
	TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
	const int depth = TinyXmlNesting::Depth(text, encoding, KIVOXmlParser::MAX_DEPTH);
	if (encoding != TIXML_ENCODING_UNKNOWN) {
		parseEncoding = TIXML_ENCODING_UNKNOWN;
		return depth;
	}
	parseEncoding = TIXML_ENCODING_UTF8;
	return TinyXmlNesting::Depth(text, parseEncoding, KIVOXmlParser::MAX_DEPTH);
}

void ParseMeasured(ParseJob& job) {
	const int limit = KIVOXmlParser::MAX_DEPTH;
	const STLString tooDeep = STLString("Elements nested deeper than ") + std::to_string(limit) + " levels.";
	const std::string padded = Padded(job.text);
	TiXmlEncoding parseEncoding = TIXML_ENCODING_UNKNOWN;
	if (MeasureNesting(padded.c_str(), parseEncoding) > limit) {
		job.error = tooDeep;
		return;
	}
	job.document.Parse(padded.c_str(), nullptr, parseEncoding);
	if (TreeDepth(job.document) > limit) {
		// freed here: the tree's release recurses as deep as its parse did
		job.document.Clear();
		job.error = tooDeep;
		return;
	}
	if (!job.document.Error()) {
		job.parsed = true;
		return;
	}
	job.error = job.document.ErrorDesc();
	// TinyXML knows no place for some errors (an element left open)
	if (job.document.ErrorRow() > 0) {
		job.error += " (line " + std::to_string(job.document.ErrorRow()) + ", column " + std::to_string(job.document.ErrorCol()) + ")";
	}
}

void* RunParseJob(void* job) {
	ParseMeasured(*static_cast<ParseJob*>(job));
	return nullptr;
}

} // namespace

int KIVOXmlParser::ElementDepth(const char* text) {
	TiXmlEncoding parseEncoding = TIXML_ENCODING_UNKNOWN;
	return MeasureNesting(Padded(text).c_str(), parseEncoding);
}

bool KIVOXmlParser::ParseDocument(TiXmlDocument& document, const char* text, STLString& error) {
	ParseJob job {document, text, error, false};
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_t thread {};
	const bool started = pthread_attr_setstacksize(&attributes, PARSE_STACK_BYTES) == 0
		&& pthread_create(&thread, &attributes, RunParseJob, &job) == 0;
	pthread_attr_destroy(&attributes);
	if (!started) {
		error = "No stack for the parse.";
		return false;
	}
	pthread_join(thread, nullptr);
	return job.parsed;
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

	// The children grouped by name: the names in byte order, each name's
	// children in document order. Scripts that walk the children table with
	// pairs see its fields in the order they were made, so that order stays.
	std::vector<std::pair<const char*, const TiXmlElement*>> children;
	for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
		children.emplace_back(child->Value(), child);
	}
	std::stable_sort(children.begin(), children.end(),
		[](const auto& a, const auto& b) { return strcmp(a.first, b.first) < 0; });
	if (!children.empty()) {
		lua_newtable(state);
		for (size_t first = 0; first < children.size();) {
			size_t end = first + 1;
			while (end < children.size() && strcmp(children[end].first, children[first].first) == 0) ++end;
			// a list only: sized up front, its fields read as before
			lua_createtable(state, static_cast<int>(end - first), 0);
			for (size_t i = first; i < end; ++i) {
				whole = PushElementTable(state, *children[i].second, depth + 1) && whole;
				lua_rawseti(state, -2, static_cast<int>(i - first + 1));
			}
			lua_setfield(state, -2, children[first].first);
			first = end;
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
