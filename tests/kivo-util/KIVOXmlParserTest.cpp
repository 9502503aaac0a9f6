#include "kivo-util/KIVOXmlParser.h"

#include "kivo-core/KIVOLuaProtectedStep.h"

#include <gtest/gtest.h>
#include <lua.hpp>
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

// TinyXML gives up at a repeated attribute name, wherever in the tag it
// stands and however many attributes the tag has: the check stops there too.
TEST(KIVOXmlParser, NestingCheckStopsWhereAnAttributeRepeats) {
	std::string many;
	for (int i = 0; i < 40; ++i) many += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
	const std::vector<std::string> tags = {
		"<a x='1' x='2'>", "<a x='1' y='2' x='3'>", "<a x='1' y='2' y='3'/>", "<a x='1' y=\"2\" z='3' x='4' >",
		"<a x='1' X='2'>", "<a x='1' xx='2'>", "<a" + many + ">", "<a" + many + " n39='again'>", "<a" + many + " n0='again'/>",
		"<a" + many + " n17='again' m='1'>",
	};
	for (const std::string& tag : tags) {
		for (const std::string& text : {"<r><e>" + tag + "<b><c/></b></e></r>", "<r>" + tag + "</r>", tag + "<b/>"}) {
			const std::string document = text + (tag.back() == '>' && tag[tag.size() - 2] != '/' ? "</a>" : "");
			TiXmlDocument parsed;
			STLString error;
			KIVOXmlParser::ParseDocument(parsed, document.c_str(), error);
			EXPECT_EQ(KIVOXmlParser::ElementDepth(document.c_str()), TreeDepth(parsed)) << document;
		}
	}
}

// A character reference in text with neither a byte order mark nor a
// declaration keeps every byte of its character where the text reads as
// UTF-8 alike.
TEST(KIVOXmlParser, ReferencesInAnUndeclaredDocumentAreUtf8) {
	for (const char* text : {"<a b='&#x1F600;'>&#8364;</a>", "<a b='&#x1F600;'>&#8364;<c>caf\xC3\xA9</c></a>"}) {
		TiXmlDocument document;
		STLString error;
		ASSERT_TRUE(KIVOXmlParser::ParseDocument(document, text, error)) << error;
		EXPECT_STREQ(document.RootElement()->GetText(), "\xE2\x82\xAC") << text;
		EXPECT_STREQ(document.RootElement()->Attribute("b"), "\xF0\x9F\x98\x80") << text;
	}
}

// Other undeclared text with bytes past ASCII (Latin-1 most often) is read
// as TinyXML reads it by itself: the same tree, or the same error.
TEST(KIVOXmlParser, UndeclaredEightBitTextReadsAsTinyXmlReadsIt) {
	const std::vector<std::string> texts = {
		"<a><b>caf\xE9</b></a>", "<a x='\xE9t\xE9' y=\"\xF0\">\xE9<b/>\xF0</a>", "<caf\xE9 \xE9='1'>x</caf\xE9>",
		"<a>\xC3\xA9 \xE9 &#233; &#8364;</a>", "<a>\xEF\xBB\xBFx<b/></a>", "<a \xEF\xBF\xBE" "b='1'/>", "<a>\x80\xBF\xFF</a>",
		"<a><!-- \xE9 --><![CDATA[\xE9<]]></a>", "<a>\xE9</b>", "<a>caf\xE9", "<a b='\xE9>",
		"<a>\xC3\xA9<b>\xE2\x82</b></a>", std::string("<a>\xF0\x9F\x98\x80</a><b>\xE9</b>"),
		// bytes outside well-formed UTF-8 sequences that TinyXML's UTF-8
		// reading would pass alike: Windows-1252 quotes, overlong forms, surrogates
		"<a t='\x93x\x94'>\x93Hi\x94 \x96 &#233;</a>", "<a>\xC0\xAF \xF8 &#233;</a>", "<a>\xE0\x80\x80 &#233;</a>",
		"<a>\xED\xA0\x80 &#233;</a>", "<a>\xF4\x90\x80\x80 &#233;</a>",
	};
	for (const std::string& text : texts) {
		TiXmlDocument parsed;
		STLString error;
		KIVOXmlParser::ParseDocument(parsed, text.c_str(), error);
		TiXmlDocument alone;
		alone.Parse((text + std::string(3, '\0')).c_str());
		EXPECT_EQ(parsed.Error(), alone.Error()) << testing::PrintToString(text);
		EXPECT_STREQ(parsed.ErrorDesc(), alone.ErrorDesc()) << testing::PrintToString(text);
		EXPECT_EQ(parsed.ErrorRow(), alone.ErrorRow()) << testing::PrintToString(text);
		EXPECT_EQ(parsed.ErrorCol(), alone.ErrorCol()) << testing::PrintToString(text);
		TiXmlPrinter parsedTree;
		parsed.Accept(&parsedTree);
		TiXmlPrinter aloneTree;
		alone.Accept(&aloneTree);
		EXPECT_EQ(parsedTree.Str(), aloneTree.Str()) << testing::PrintToString(text);
	}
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

namespace {

// A document whose elements take every mix of attributes, children, text
// and CDATA, with repeated and single children, mixed content, entities
// and enough names to the tables that keys share slots.
std::string OrderFixture() {
	const std::vector<std::string> names = {"item", "Zed", "_u", "b-c", "b.c", "alpha", "type", "value", "x9", "children"};
	const std::vector<std::string> values = {"plain", "<![CDATA[x < y & z]]>", "&amp;&lt;&#65;&#x42;&quot;", "  two \n words "};
	std::string xml = "<?xml version='1.0'?>\n<root";
	for (size_t i = 0; i < names.size(); ++i) xml += " " + names[i] + "='" + std::to_string(i) + "'";
	xml += ">lead";
	for (int i = 0; i < 24; ++i) {
		const std::string& name = names[(i * 3) % names.size()];
		xml += "<" + name;
		for (int a = 0; a < i % 6; ++a) xml += " " + names[(i + a) % names.size()] + "='v" + std::to_string(a) + "&amp;'";
		xml += ">";
		if (i & 2) xml += values[(i / 4) % values.size()];
		if (i & 1) {
			for (int c = 0; c <= i % 5; ++c) {
				xml += "<" + names[(i + c * 7) % names.size()] + (c % 2 ? " k='" + std::to_string(c) + "'/>" : ">t" + std::to_string(c) + "</" + names[(i + c * 7) % names.size()] + ">");
			}
		}
		if (i % 5 == 0) xml += "tail<!-- note -->";
		xml += "</" + name + ">";
	}
	return xml + "<deep>d<a><b><c q='1'>leaf</c></b></a></deep></root>";
}

// Every table in the order next visits its fields, nested tables inline.
void Describe(lua_State* L, int index, std::string& out) {
	if (lua_type(L, index) == LUA_TSTRING) {
		out += '"';
		out += lua_tostring(L, index);
		out += '"';
		return;
	}
	if (lua_type(L, index) != LUA_TTABLE) {
		out += lua_typename(L, lua_type(L, index));
		return;
	}
	index = index < 0 ? lua_gettop(L) + index + 1 : index;
	ASSERT_TRUE(lua_checkstack(L, 3));
	out += '{';
	lua_pushnil(L);
	while (lua_next(L, index)) {
		if (lua_type(L, -2) == LUA_TNUMBER) {
			out += "[" + std::to_string(static_cast<long>(lua_tonumber(L, -2))) + "]";
		} else {
			out += lua_tostring(L, -2);
		}
		out += '=';
		Describe(L, lua_gettop(L), out);
		out += ',';
		lua_pop(L, 1);
	}
	out += '}';
}

} // namespace

// Scripts walk element tables with pairs: every table keeps its keys, its
// values and the order next gives them in.
TEST(KIVOXmlParser, ElementTablesKeepTheirFieldsAndTheirOrder) {
	lua_State* L = luaL_newstate();
	KIVOLuaState state(L);
	KIVOLuaProtectedStep step(L);
	KIVOXmlParser::PushDocument(step, state, OrderFixture().c_str());
	ASSERT_EQ(step.Return(), 1);
	std::string described;
	Describe(L, -1, described);
	lua_close(L);
	// what the parser made of the fixture before its tables were built faster
	const char* expected =
		R"~({value="lead",type="root",attributes={type="6",b-c="3",alpha="5",Zed="1",item="0",_u="2",value="7",x)~"
		R"~(9="8",children="9",b.c="4",},children={deep={[1]={value="d",type="deep",children={a={[1]={children={)~"
		R"~(b={[1]={children={c={[1]={value="leaf",type="c",attributes={q="1",},},},},type="b",},},},type="a",},)~"
		R"~(},},},},type={[1]={value="plain",type="type",attributes={b-c="v1&",_u="v0&",},},[2]={type="type",},[)~"
		R"~(3]={value="x < y & z",type="type",attributes={b-c="v1&",b.c="v2&",alpha="v3&",_u="v0&",},},},b-c={[1)~"
		R"~(]={type="b-c",attributes={Zed="v0&",},children={x9={[1]={attributes={k="1",},type="x9",},},Zed={[1]=)~"
		R"~({value="t0",type="Zed",},},},},[2]={value="&<AB"",type="b-c",attributes={_u="v1&",b-c="v2&",b.c="v3&)~"
		R"~(",alpha="v4&",Zed="v0&",},children={x9={[1]={attributes={k="1",},type="x9",},},Zed={[1]={value="t0",)~"
		R"~(type="Zed",},},},},[3]={type="b-c",attributes={b-c="v2&",_u="v1&",Zed="v0&",},children={x9={[1]={att)~"
		R"~(ributes={k="1",},type="x9",},},Zed={[1]={value="t0",type="Zed",},},},},},alpha={[1]={type="alpha",at)~"
		R"~(tributes={type="v1&",value="v2&",x9="v3&",alpha="v0&",children="v4&",},children={alpha={[1]={value=")~"
		R"~(t0",type="alpha",},},},},[2]={value="two words",type="alpha",attributes={value="v2&",type="v1&",alph)~"
		R"~(a="v0&",},children={alpha={[1]={value="t0",type="alpha",},},},},},Zed={[1]={value="x < y & z",type=")~"
		R"~(Zed",attributes={value="v0&",},children={value={[1]={value="t0",type="value",},},b.c={[1]={attribute)~"
		R"~(s={k="1",},type="b.c",},},Zed={[1]={value="t2",type="Zed",},},},},[2]={type="Zed",attributes={item=")~"
		R"~(v3&",value="v0&",x9="v1&",children="v2&",Zed="v4&",},children={value={[1]={value="t0",type="value",})~"
		R"~(,},b.c={[1]={attributes={k="1",},type="b.c",},},Zed={[1]={value="t2",type="Zed",},},},},},item={[1]=)~"
		R"~({value="tail",type="item",},[2]={value="&<AB"tail",type="item",attributes={b-c="v3&",_u="v2&",item=")~"
		R"~(v0&",Zed="v1&",},},[3]={value="tail",type="item",attributes={item="v0&",Zed="v1&",},},},_u={[1]={att)~"
		R"~(ributes={value="v3&",type="v2&",alpha="v1&",b.c="v0&",},type="_u",},[2]={value="two words",type="_u")~"
		R"~(,attributes={alpha="v1&",b.c="v0&",},},},value={[1]={type="value",attributes={children="v0&",item="v)~"
		R"~(1&",Zed="v2&",},children={type={[1]={attributes={k="1",},type="type",},},item={[1]={attributes={k="3)~"
		R"~(",},type="item",},},b-c={[1]={value="t2",type="b-c",},},children={[1]={value="t0",type="children",},)~"
		R"~(},value={[1]={value="t4",type="value",},},},},[2]={value="plain",type="value",attributes={children=")~"
		R"~(v0&",},children={type={[1]={attributes={k="1",},type="type",},},item={[1]={attributes={k="3",},type=)~"
		R"~("item",},},b-c={[1]={value="t2",type="b-c",},},children={[1]={value="t0",type="children",},},value={)~"
		R"~([1]={value="t4",type="value",},},},},},x9={[1]={value="x < y & z",type="x9",},[2]={attributes={value)~"
		R"~(="v1&",type="v0&",children="v3&",x9="v2&",},type="x9",},},children={[1]={value="plain",type="childre)~"
		R"~(n",attributes={b-c="v0&",alpha="v2&",b.c="v1&",},children={b-c={[1]={value="t0",type="b-c",},},value)~"
		R"~(={[1]={value="t2",type="value",},},item={[1]={attributes={k="1",},type="item",},},b.c={[1]={attribut)~"
		R"~(es={k="3",},type="b.c",},},},},[2]={type="children",attributes={b-c="v0&",},children={b-c={[1]={valu)~"
		R"~(e="t0",type="b-c",},},value={[1]={value="t2",type="value",},},item={[1]={attributes={k="1",},type="i)~"
		R"~(tem",},},b.c={[1]={attributes={k="3",},type="b.c",},},},},[3]={value="x < y & z",type="children",att)~"
		R"~(ributes={type="v3&",b-c="v0&",value="v4&",alpha="v2&",b.c="v1&",},children={b-c={[1]={value="t0",typ)~"
		R"~(e="b-c",},},value={[1]={value="t2",type="value",},},item={[1]={attributes={k="1",},type="item",},},b)~"
		R"~(.c={[1]={attributes={k="3",},type="b.c",},},},},},b.c={[1]={attributes={children="v1&",x9="v0&",},ty)~"
		R"~(pe="b.c",},[2]={value="plain",type="b.c",},},},})~";
	EXPECT_EQ(described, expected);
}
