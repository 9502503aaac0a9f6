#include "qx-util/text/QXXmlDocument.h"

#include "qx-util/files/QXFileStream.h"
#include "qx-util/streams/QXUtf8.h"

#include <tinyxml.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>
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
	// Whether the text is well-formed UTF-8 that TinyXML reads alike byte by
	// byte and as UTF-8, but for what character references give: every byte
	// past ASCII is in a sequence as long as TinyXML's sequence length asks,
	// and no character it skips as white space only in UTF-8 stands anywhere.
	static bool ReadsAlikeAsUtf8(const char* p);

private:
	enum class Node { ELEMENT, DECLARATION, COMMENT, CDATA, UNKNOWN };

	// Strings reused from tag to tag, so a document's tags are read
	// without allocating for each.
	struct Scratch {
		// the attribute names of the tag being read, the first so many
		std::vector<TIXML_STRING> attributes;
		std::vector<const TIXML_STRING*> sorted;
		TIXML_STRING endTag;
	};

	static Node Identify(const char* p, TiXmlEncoding encoding);
	static const char* SkipText(const char* p, bool trimWhiteSpace, const char* endTag, TiXmlEncoding encoding);
	static const char* ReadAttribute(const char* p, TIXML_STRING& name, TIXML_STRING* value, TiXmlEncoding encoding);
	static const char* ReadDeclaration(const char* p, TIXML_STRING& declaredEncoding, TiXmlEncoding encoding);
	static const char* ReadLeaf(Node node, const char* p, TiXmlEncoding encoding);
	static const char* ReadTag(const char* p, TIXML_STRING& name, bool& empty, TiXmlEncoding encoding, Scratch& scratch);
	static bool Distinct(Scratch& scratch, size_t count);
	static const char* ReadEndTag(const char* p, const TIXML_STRING& name, TiXmlEncoding encoding, Scratch& scratch);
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

// TinyXML's ReadText (case-sensitive end tag) without keeping the text:
// the same steps over characters, white space and references.
const char* TinyXmlNesting::SkipText(const char* p, bool trimWhiteSpace, const char* endTag, TiXmlEncoding encoding) {
	// a one-byte end tag is that byte, as StringEqual compares it
	const bool oneByte = endTag[1] == '\0';
	const auto atEnd = [&](const char* q) { return oneByte ? *q == endTag[0] : StringEqual(q, endTag, false, encoding); };
	char value[4];
	int length;
	if (!trimWhiteSpace || !IsWhiteSpaceCondensed()) {
		while (p && *p && !atEnd(p)) p = GetChar(p, value, &length, encoding);
	} else {
		p = SkipWhiteSpace(p, encoding);
		while (p && *p && !atEnd(p)) {
			if (*p == '\r' || *p == '\n' || IsWhiteSpace(*p)) {
				++p;
			} else {
				p = GetChar(p, value, &length, encoding);
			}
		}
	}
	if (p && *p) p += strlen(endTag);
	return p && *p ? p : nullptr;
}

// Null where TinyXML gives up on the document; the value is kept where asked.
const char* TinyXmlNesting::ReadAttribute(const char* p, TIXML_STRING& name, TIXML_STRING* value, TiXmlEncoding encoding) {
	p = SkipWhiteSpace(p, encoding);
	if (!p || !*p) return nullptr;
	p = ReadName(p, &name, encoding);
	if (!p || !*p) return nullptr;
	p = SkipWhiteSpace(p, encoding);
	if (!p || !*p || *p != '=') return nullptr;
	p = SkipWhiteSpace(p + 1, encoding);
	if (!p || !*p) return nullptr;
	for (const char* quote : {"'", "\""}) {
		if (*p != *quote) continue;
		return value ? ReadText(p + 1, value, false, quote, false, encoding) : SkipText(p + 1, false, quote, encoding);
	}
	if (value) value->clear();
	for (; p && *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>'; ++p) {
		if (*p == '\'' || *p == '"') return nullptr;
		if (value) *value += *p;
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
			p = ReadAttribute(p, name, &value, encoding);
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
		return SkipText(p, false, "]]>", encoding);
	}
	for (++p; p && *p && *p != '>'; ++p) {}
	return p && *p == '>' ? p + 1 : p;
}

// An element's start tag from its '<': past the tag, with the element's
// name; null where TinyXML gives up.
const char* TinyXmlNesting::ReadTag(const char* p, TIXML_STRING& name, bool& empty, TiXmlEncoding encoding, Scratch& scratch) {
	p = ReadName(SkipWhiteSpace(p + 1, encoding), &name, encoding);
	if (!p || !*p) return nullptr;
	// TinyXML gives up at a repeated attribute; the repeat is looked for
	// once the tag is read, which gives up on the same tags
	size_t count = 0;
	while (p && *p) {
		p = SkipWhiteSpace(p, encoding);
		if (!p || !*p) return nullptr;
		if (*p == '/') {
			empty = true;
			return p[1] == '>' && Distinct(scratch, count) ? p + 2 : nullptr;
		}
		if (*p == '>') {
			empty = false;
			return Distinct(scratch, count) ? p + 1 : nullptr;
		}
		if (count == scratch.attributes.size()) scratch.attributes.emplace_back();
		p = ReadAttribute(p, scratch.attributes[count++], nullptr, encoding);
		if (!p || !*p) return nullptr;
	}
	return nullptr;
}

// Whether the tag's first so many attribute names differ from each other.
bool TinyXmlNesting::Distinct(Scratch& scratch, size_t count) {
	if (count < 2) return true;
	scratch.sorted.clear();
	for (size_t i = 0; i < count; ++i) scratch.sorted.push_back(&scratch.attributes[i]);
	std::sort(scratch.sorted.begin(), scratch.sorted.end(), [](const TIXML_STRING* a, const TIXML_STRING* b) { return *a < *b; });
	return std::adjacent_find(scratch.sorted.begin(), scratch.sorted.end(),
		[](const TIXML_STRING* a, const TIXML_STRING* b) { return *a == *b; }) == scratch.sorted.end();
}

// At the "</" that ends an element's content: past the end tag, or null
// where it does not close that element.
const char* TinyXmlNesting::ReadEndTag(const char* p, const TIXML_STRING& name, TiXmlEncoding encoding, Scratch& scratch) {
	TIXML_STRING& endTag = scratch.endTag;
	endTag.assign("</");
	endTag += name;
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
	// the names of the elements open around p, innermost last: the first
	// so many, the rest kept for their room
	std::vector<TIXML_STRING> open;
	size_t opened = 0;
	int deepest = 0;
	Scratch scratch;
	TIXML_STRING name;
	TIXML_STRING declared;
	const char* withWhiteSpace = p;
	p = SkipWhiteSpace(p, encoding);
	while (p && *p && deepest <= limit) {
		if (*p != '<') {
			// text: inside an element; TinyXML's document stops at it
			if (opened == 0) break;
			p = SkipText(IsWhiteSpaceCondensed() ? p : withWhiteSpace, true, "<", encoding);
			p = p && *p ? p - 1 : nullptr;
		} else if (opened > 0 && StringEqual(p, "</", false, encoding)) {
			p = ReadEndTag(p, open[opened - 1], encoding, scratch);
			--opened;
		} else {
			const Node node = Identify(p, encoding);
			if (node == Node::ELEMENT) {
				// TinyXML keeps an element whose tag it cannot read
				deepest = std::max(deepest, static_cast<int>(opened) + 1);
				bool empty = false;
				p = ReadTag(p, name, empty, encoding, scratch);
				if (p && !empty) {
					if (opened == open.size()) open.emplace_back();
					open[opened++] = name;
				}
			} else if (node == Node::DECLARATION) {
				p = ReadDeclaration(p, declared, encoding);
				if (opened == 0 && encoding == TIXML_ENCODING_UNKNOWN) encoding = DeclaredEncoding(declared);
			} else {
				p = ReadLeaf(node, p, encoding);
			}
		}
		withWhiteSpace = p;
		p = SkipWhiteSpace(p, encoding);
	}
	return deepest;
}

bool TinyXmlNesting::ReadsAlikeAsUtf8(const char* p) {
	const auto* byte = reinterpret_cast<const unsigned char*>(p);
	const auto* end = byte + strlen(p);
	while (byte < end) {
		// a byte past ASCII outside a well-formed sequence (Windows-1252's
		// quotes and dashes most often) marks 8-bit text
		uint32_t codePoint = 0;
		byte = utf8_next_checked(byte, end, codePoint);
		if (!byte || codePoint == 0xFEFF || codePoint == 0xFFFE || codePoint == 0xFFFF) return false;
	}
	return true;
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
// encoding to parse it in: TinyXML's own detection (a byte order mark, or a
// declared encoding), and for text with neither, byte by byte as TinyXML
// reads it by itself. Where that text reads alike as UTF-8 it is parsed as
// UTF-8 (the nesting is the same), so a character reference keeps its whole
// character rather than only its low byte.
int MeasureNesting(const char* text, TiXmlEncoding& parseEncoding) {
	TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
	const int depth = TinyXmlNesting::Depth(text, encoding, QXXmlDocument::MAX_DEPTH);
	const bool utf8 = encoding == TIXML_ENCODING_UNKNOWN && TinyXmlNesting::ReadsAlikeAsUtf8(text);
	parseEncoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN;
	return depth;
}

void ParseMeasured(ParseJob& job) {
	const int limit = QXXmlDocument::MAX_DEPTH;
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

int QXXmlDocument::ElementDepth(const char* text) {
	TiXmlEncoding parseEncoding = TIXML_ENCODING_UNKNOWN;
	return MeasureNesting(Padded(text).c_str(), parseEncoding);
}

bool QXXmlDocument::Parse(TiXmlDocument& document, const char* text, STLString& error) {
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

bool QXXmlDocument::ReadFile(const char* fileName, std::string& text) {
	QXFileStream file;
	if (!file.OpenForRead(fileName)) return false;
	std::string bytes(file.GetLength(), '\0');
	const uint32_t read = file.ReadBytes(&bytes[0], static_cast<uint32_t>(bytes.size()));
	file.Close();
	// a file that reads short is as unreadable as one that does not open
	if (read != bytes.size()) return false;
	text = NormalizeNewlines(bytes);
	return true;
}
