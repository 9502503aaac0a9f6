return {
	about = "XML documents into nested Lua tables.",
	notes = {
		"each element becomes { type = tag, attributes = { name = value }, children = { tag = { element, ... } }, value = text }: children are grouped by tag (each group in document order), `value` is the text only when it comes first in the element, and every value is a string.",
	},
	functions = {
		parseFile = { "(fileName: string) -> root: table|nil, error: string", "the root element's table of the XML file; nil and the parser's message when it is malformed; nothing (with a log line) when the file is missing" },
		parseString = { "(text: string) -> root: table|nil, error: string", "the root element's table of the XML text; nil and the parser's message when it is malformed; nothing without a root element" },
	},
}
