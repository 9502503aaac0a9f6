return {
	about = "JSON text to Lua tables and back.",
	notes = {
		"JSON null becomes nil, so an object's null member is missing and a null array element leaves a hole. Encoding writes a table with a length as an array, up to its first nil, and any other table as an object of its string keys (numeric keys dropped, an empty table as `{}`); `JSON_NULL` is written as `null` (a nil still ends an array or leaves a member out).",
	},
	functions = {
		decode = { "(text: string) -> value: table|nil, error: table", "the table for the JSON array or object at the start of the text (what follows it is ignored); on failure nil and { line, column, position, source, text }; nothing when the argument is no string" },
		encode = { "(value: table, flags: number = 0) -> text: string|nil, reason: string", "the JSON text of the table, written as the flags ask (added together, e.g. `JSON_INDENT + JSON_SORT_KEYS`), strings and keys whole (a zero byte as `\\u0000`); nil and the reason when a string or key is not UTF-8, a number is NaN or infinite, a table is inside itself or tables nest deeper than 2048; nothing when the argument is no table" },
	},
	values = {
		{ "Layout (flags for `encode`)", { "JSON_INDENT", "a line per value, indented by four spaces" }, { "JSON_COMPACT", "no spaces after `,` and `:`" } },
		{ "Keys (flags for `encode`)", { "JSON_SORT_KEYS", "object keys sorted" }, { "JSON_PRESERVE_ORDER", "no effect: a Lua table keeps no order of adding, so keys come out in the table's own order (that of `pairs`), as without the flag; `JSON_SORT_KEYS` gives a fixed order" } },
		{ "Text (flags for `encode`)", { "JSON_ENSURE_ASCII", "every non-ASCII character escaped" } },
		{ "Top level (flag for `encode`)", { "JSON_ENCODE_ANY", "accepted for any top-level value; no effect, since only tables are encoded" } },
		{ "JSON null", { "JSON_NULL", "a value scripts can hold and compare; encoded as `null` (decoding gives nil)" } },
	},
}
