return {
	about = "Opens web and mail addresses in the system's browser or mail program.",
	notes = {
		"only http, https and mailto addresses are opened; others are refused with a log line.",
	},
	functions = {
		canOpenURL = { '(url: string = "") -> canOpen: boolean|nil', "whether some program can open the address; nil (not false) for an empty one" },
		openURL = { '(url: string = "") -> opened: boolean', "opens the address (escaped as a URL needs); false, with a log line, when it cannot; nothing for an empty one" },
		openURLWithParams = { "(url: string, parameters: table = nil) -> nothing", "opens the address with the table's keys and values (strings or numbers) appended as an escaped query" },
	},
}
