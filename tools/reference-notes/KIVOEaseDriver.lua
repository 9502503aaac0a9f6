local TODO

return {
	about = "A timer that moves node attributes along an ease curve over its span.",
	functions = {
		reserveLinks = { "(a1: number) -> nothing", TODO },
		setLink = { "(a1: number, a2: userdata, a3: number, a4: number = 0, a5: number = NULL_ATTR_ID, a6: number = QXEase::SMOOTH) -> nothing", TODO },
	},
}
