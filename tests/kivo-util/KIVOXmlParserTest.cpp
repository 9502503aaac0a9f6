#include "kivo-util/KIVOXmlParser.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <pthread.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Element levels of a parsed tree; the trees here are shallow.
int TreeDepth(const TiXmlNode& node) {
	int deepest = 0;
	for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
		if (child->ToElement()) deepest = std::max(deepest, 1 + TreeDepth(*child));
	}
	return deepest;
}

// Pieces that TinyXML reads apart from a plain byte scan: white space it
// skips only as UTF-8, sequences whose lead byte swallows what follows,
// quotes and references that hold markup, and the nodes that open no
// element.
const std::vector<std::string> FRAGMENTS = {
	"<e>", "</e>", "<e/>", "<f x='1'>", "</f>", "<e a='", "<e a=\"", "'", "\"", ">", "=", "/", " ", "\n",
	"<!--", "-->", "<![CDATA[", "]]>", "<!", "<?", "?>", "<1", "< e>", "<\x7F>", "<_>", "</e >",
	"&#", "#;", "&#x", "x;", "&amp;", "&#65;", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBB",
	"\xF0", "\xE9", "\xC3\xA9", "<?xml ", "version=", "encoding='latin1'", "encoding='UTF-8'", "<?xml version='1.0'?>",
};
const std::vector<std::string> PREFIXES = {
	"", "\xEF\xBB\xBF", "<?xml version='1.0'?>", "<?xml version='1.0' encoding='ISO-8859-1'?>",
	"\xEF\xBB\xBF<?xml \xEF\xBB\xBFversion='1.0'?>", "<!-- c --><?xml version='1.0' encoding='latin1'?>",
};

} // namespace

// The nesting check reads the text as the parse does: over random texts
// made of pieces that read apart, the levels it counts are the levels the
// parse builds.
TEST(KIVOXmlParser, NestingCheckCountsTheLevelsTheParseBuilds) {
	std::mt19937 random(44);
	std::uniform_int_distribution<size_t> fragment(0, FRAGMENTS.size() - 1);
	std::uniform_int_distribution<size_t> prefix(0, PREFIXES.size() - 1);
	std::uniform_int_distribution<int> length(1, 80);
	for (int i = 0; i < 1000; ++i) {
		std::string text = PREFIXES[prefix(random)] + "<r>";
		for (int n = length(random); n > 0; --n) text += FRAGMENTS[fragment(random)];
		TiXmlDocument document;
		STLString error;
		KIVOXmlParser::ParseDocument(document, text.c_str(), error);
		ASSERT_EQ(KIVOXmlParser::ElementDepth(text.c_str()), TreeDepth(document)) << testing::PrintToString(text);
	}
}

// Text with neither a byte order mark nor a declaration is UTF-8, so a
// character reference keeps every byte of its character.
TEST(KIVOXmlParser, ReferencesInAnUndeclaredDocumentAreUtf8) {
	TiXmlDocument document;
	STLString error;
	ASSERT_TRUE(KIVOXmlParser::ParseDocument(document, "<a b='&#x1F600;'>&#8364;</a>", error)) << error;
	EXPECT_STREQ(document.RootElement()->GetText(), "\xE2\x82\xAC");
	EXPECT_STREQ(document.RootElement()->Attribute("b"), "\xF0\x9F\x98\x80");
}

namespace {

struct SmallStackParse {
	TiXmlDocument document;
	std::string text;
	STLString error;
	bool parsed = false;
};

void* ParseOnSmallStack(void* job) {
	SmallStackParse& parse = *static_cast<SmallStackParse*>(job);
	parse.parsed = KIVOXmlParser::ParseDocument(parse.document, parse.text.c_str(), parse.error);
	return nullptr;
}

} // namespace

// TinyXML's recursion runs on a stack of the parse's own: the deepest
// document the check lets through parses from a caller with little stack
// left (a script's coroutine, a task thread).
TEST(KIVOXmlParser, TheDeepestAdmittedDocumentParsesFromASmallStack) {
	SmallStackParse parse;
	for (int i = 0; i < KIVOXmlParser::MAX_DEPTH; ++i) parse.text += "<element attribute='value'>";
	for (int i = 0; i < KIVOXmlParser::MAX_DEPTH; ++i) parse.text += "</element>";
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 << 10), 0);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attributes, ParseOnSmallStack, &parse), 0);
	pthread_attr_destroy(&attributes);
	pthread_join(thread, nullptr);
	EXPECT_TRUE(parse.parsed) << parse.error;
	EXPECT_EQ(TreeDepth(parse.document), KIVOXmlParser::MAX_DEPTH);
}
