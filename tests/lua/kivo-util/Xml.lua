-- XML documents into element tables through TinyXML: the table shape,
-- documents refused with TinyXML's message, nesting bounds, files.
local T = require "KivoScriptTest"
local eq = T.expectEqual
local X = KIVOXmlParser

local function count(...) return select("#", ...) end

local show = T.show

local shapes = {
	{ "<a/>", '{type="a"}' },
	{ "<a></a>", '{type="a"}' },
	{ "<a x='1' y=\"2\">hi</a>", '{attributes={x="1",y="2"},type="a",value="hi"}' },
	{ "<a><b n='1'/><c/><b n='2'/></a>",
		'{children={b={1={attributes={n="1"},type="b"},2={attributes={n="2"},type="b"}},c={1={type="c"}}},type="a"}' },
	{ "<a><b/>after</a>", '{children={b={1={type="b"}}},type="a"}' },
	{ "<a>before<b/>after</a>", '{children={b={1={type="b"}}},type="a",value="before"}' },
	{ "<a><!-- note -->text</a>", '{type="a"}' },
	{ "<a><![CDATA[x < y & z]]></a>", '{type="a",value="x < y & z"}' },
	{ "<a>  spaced \n  out  </a>", '{type="a",value="spaced out"}' },
	{ "<a q='&amp;&lt;'>&quot;&#65;</a>", '{attributes={q="&<"},type="a",value="\\"A"}' },
	{ "<?xml version='1.0'?>\n<!-- c --><r><x/></r><other/>", '{children={x={1={type="x"}}},type="r"}' },
	{ "<a>\195\169</a>", '{type="a",value="\195\169"}' },
}
for _, case in ipairs(shapes) do
	local element, err = X.parseString(case[1])
	eq(err, nil, case[1] .. ": no error")
	eq(show(element), case[2], case[1])
end
local a = X.parseString("<a n='1'/>")
eq(type(a.attributes.n), "string", "attribute values stay strings")
-- key order inside children follows the names in byte order
local names = {}
for name in pairs(X.parseString("<a><b/><B/><a/></a>").children) do names[#names + 1] = name end
table.sort(names)
eq(table.concat(names, ","), "B,a,b", "every child name is a key")

-- no root element: nothing at all
eq(count(X.parseString("<?xml version='1.0'?><!-- only a comment -->")), 0, "a declaration and a comment")

-- malformed documents: nil and TinyXML's message, never a partial tree
local malformed = {
	{ "", "Error document empty." },
	{ "just text", "Error document empty." },
	{ "<a><b></a>", "Error reading end tag. (line 1, column 7)" },
	{ "<a>\n<b>\n</c></a>", "Error reading end tag. (line 3, column 1)" },
	{ "<a>", "Error reading Element value." },
	{ "<a x='1' x='2'/>", "Error parsing Element. (line 1, column 10)" },
}
-- read as UTF-8, TinyXML steps over a whole sequence even where the text
-- ends inside it: the text stops at its first zero byte all the same
for _, text in ipairs({ "<?xml version='1.0'?><a>\240\0ab</a>", "<?xml version='1.0'?><a b='\240\0ab'/>" }) do
	eq(X.parseString(text), nil, "a sequence cut by the end of the text")
end
for _, case in ipairs(malformed) do
	local element, message = X.parseString(case[1])
	eq(element, nil, case[1] .. ": refused")
	eq(message, case[2], case[1] .. ": TinyXML's message")
end

-- nesting: TinyXML reads elements by recursion; deep documents are refused
-- before it sees them
local function nested(depth, open) return string.rep(open or "<e>", depth) .. string.rep("</e>", depth) end
local deep = X.parseString(nested(512))
local levels = 0
while deep do
	levels = levels + 1
	deep = deep.children and deep.children.e[1]
end
eq(levels, 512, "512 levels")
local refused = { nested(513), nested(200000), nested(200000, "<e a='>'>"), "<r>" .. string.rep("<e>", 200000),
	-- texts that read apart for a plain scan: a DEL byte starts a name, a
	-- declaration's quoted value may hold '>', '<' then a digit or a space is
	-- skipped up to the next '>', and as UTF-8 a lead byte takes the '<' after it
	string.rep("<\127>", 200000),
	"<?xml version='><!--'?>" .. string.rep("<e>", 200000),
	"<r>" .. string.rep("<e><1</e>", 200000),
	"<?xml version='1.0'?>" .. string.rep("<e>\240</e>", 200000),
	"\239\187\191" .. string.rep("<e>\240</e>", 200000),
	-- a character reference runs to the next ';' when only digits stand
	-- before it back to a '#' (or an 'x'), over any markup between
	"<r>" .. string.rep("<e>&#</e>#;", 200000),
	"<r>" .. string.rep("<e>&#x</e>x;", 200000),
	"<r>" .. string.rep("<e a='&#'></e>#;'>", 200000),
	-- read as UTF-8, EF BB BF, EF BF BE and EF BF BF are white space where
	-- TinyXML skips it: before a value's quote, a declaration's attribute
	-- or a tag's name
	"\239\187\191" .. string.rep("<a b=\239\187\191'><!--'>", 60000),
	"\239\187\191" .. string.rep("<a b=\239\191\190'><!--'>", 60000),
	"<?xml version='1.0'?>" .. string.rep("<a b=\239\191\191'><!--'>", 60000),
	"\239\187\191<?xml \239\187\191version='><!--'?>" .. string.rep("<e>", 200000),
	"\239\187\191" .. string.rep("<\239\187\191e>", 200000) }
for i, text in ipairs(refused) do
	local element, message = X.parseString(text)
	eq(element, nil, "too deep " .. i)
	eq(message, "Elements nested deeper than 512 levels.", "too deep " .. i .. ": the reason")
end
-- text read byte by byte (a declared 8-bit encoding, or none) keeps its own
-- nesting count, so 8-bit text beside the tags does not make a long document too deep
for _, declaration in ipairs({ "<?xml version='1.0' encoding='ISO-8859-1'?>", "" }) do
	local latin = X.parseString(declaration .. "<r>" .. string.rep("<e>caf\233</e>", 1000) .. "</r>")
	eq(latin and #latin.children.e, 1000, "8-bit text next to tags: " .. declaration)
	eq(latin and latin.children.e[1000].value, "caf\233", "8-bit text: " .. declaration)
end
eq(#X.parseString("<?xml version='1.0'?><r>" .. string.rep("<e>caf\195\169</e>", 1000) .. "</r>").children.e, 1000,
	"UTF-8 text next to tags")
-- character references: UTF-8 unless the document declares another encoding
local references = {
	{ "<a>&#8364;</a>", "\226\130\172" },
	{ "<a>&#x1F600;</a>", "\240\159\152\128" },
	{ "<a b='&#233;'/>", "\195\169", "b" },
	{ "\239\187\191<a>&#8364;</a>", "\226\130\172" },
	{ "<?xml version='1.0'?><a>&#8364;</a>", "\226\130\172" },
	{ "<?xml version='1.0' encoding='ISO-8859-1'?><a>&#233;</a>", "\233" },
}
for _, case in ipairs(references) do
	local element = X.parseString(case[1])
	local value = element and (case[3] and element.attributes[case[3]] or element.value)
	eq(show(value), show(case[2]), case[1])
end

-- what opens no element does not count
eq(show(X.parseString("<r><!--" .. string.rep("<e>", 1000) .. "--><![CDATA[" .. string.rep("<e>", 1000) .. "]]>"
	.. string.rep("<e/>", 1000) .. "</r>").type), '"r"', "comments, CDATA and empty elements")

-- files, read through the engine's file system, newlines as TinyXML's file
-- loader leaves them
local withReturns = "<a>\r\n<b><![CDATA[one\r\ntwo\rthree]]></b></a>"
T.writeFile("doc.xml", withReturns)
eq(X.parseFile("doc.xml").children.b[1].value, "one\ntwo\nthree", "a file's CR LF and CR become LF")
eq(X.parseString(withReturns).children.b[1].value, "one\r\ntwo\rthree", "a string's stay")
T.writeFile("bad.xml", "<a><b></a>")
eq(select(2, X.parseFile("bad.xml")), "Error reading end tag. (line 1, column 7)", "a malformed file")
T.makeZip("docs.zip", "[('in/doc.xml', '<z k=\"v\"/>')]")
assert(KIVOFileSystem.mountVirtualDirectory("mnt", "docs.zip"))
eq(show(X.parseFile("mnt/in/doc.xml")), '{attributes={k="v"},type="z"}', "a file inside a mounted archive")

local code, out = T.run("%s", [[
print("missing", select("#", KIVOXmlParser.parseFile("missing.xml")))
print("folder", select("#", KIVOXmlParser.parseFile(".")))
print("table", select("#", KIVOXmlParser.parseString({})))
print("none", select("#", KIVOXmlParser.parseString()))
]])
eq(code, 0, "misuse: exit status")
T.expectMatch(out, "File not found: [^\n]*missing%.xml", "a missing file is reported")
T.expectMatch(out, "\nmissing\t0\n", "and gives nothing")
T.expectMatch(out, "\nfolder\t0\n", "a folder gives nothing")
T.expectMatch(out, "\ntable\t0\n", "a table is no text")
T.expectMatch(out, "\nnone\t0\n", "nor is nothing")
