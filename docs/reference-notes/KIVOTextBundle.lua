return {
	about = "A gettext `.mo` catalogue answering `lookup`.",
	functions = {
		load = { "(source: string|KIVODataBuffer) -> loaded: boolean", "reads the catalogue from the file or the buffer, replacing the one held; false when it is no catalogue" },
		lookup = { "(text: string) -> translation: string, found: boolean", "the translation of the text, or the text itself and false when the catalogue lacks it" },
	},
}
