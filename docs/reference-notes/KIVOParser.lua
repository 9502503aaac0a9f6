return {
	about = "Parses text with a compiled grammar table and walks the syntax tree through callbacks.",
	notes = {
		"load the grammar (`loadRules`) before parsing. A text the grammar rejects leaves no tree and says nothing: `traverse` then calls nothing. Rule and symbol numbers are 0-based indices into the grammar's own tables; lines count from 1.",
	},
	functions = {
		loadFile = { "(fileName: string) -> nothing", "parses the file with the grammar, replacing the syntax tree (no tree when it does not parse); a missing file is logged and keeps the tree" },
		loadRules = { "(fileName: string) -> nothing", "loads the compiled grammar table file (a missing file is logged)" },
		loadString = { "(text: string) -> nothing", "parses the text with the grammar, replacing the syntax tree (no tree when it does not parse)" },
		setCallbacks = { "(onStartNonterminal: function = nil, onEndNonterminal: function = nil, onTerminal: function = nil) -> nothing", "the functions `traverse` calls: onStartNonterminal(ruleIndex, line, headName), onEndNonterminal(ruleIndex), onTerminal(symbolIndex, line, tokenText); each call replaces all three, nil leaves one out" },
		traverse = { "() -> nothing", "walks the syntax tree depth first, children in order, calling the callbacks (an error in one is logged and the walk goes on)" },
	},
}
