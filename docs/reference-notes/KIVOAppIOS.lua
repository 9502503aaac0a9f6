local include = ...

return {
	about = "The application's host services: folders, the address, the time, mail and the host's application events.",
	functions = include("node", {
		getDirectoryInDomain = { "(domain: number = 0) -> path: string", "the folder for the domain (a DOMAIN_ constant), made when missing; \"\" for another domain or when it cannot be made" },
		getIPAddress = { "() -> address: string", "the IPv4 address of the default network interface (else a mobile one's), \"0.0.0.0\" when there is none" },
		getInterfaceOrientation = { "() -> orientation: number", "INTERFACE_ORIENTATION_LANDSCAPE_RIGHT when the view is wider than tall, else INTERFACE_ORIENTATION_PORTRAIT" },
		getUTCTime = { "() -> seconds: number", "the wall-clock time in seconds since 1970-01-01 UTC, with the fraction" },
		sendMail = { '(recipient: string = "", subject: string = "", message: string = "") -> nothing', "opens a new mail to the recipient with the subject and text in the mail program" },
		setListener = { "(eventID: number, listener: function = nil) -> nothing", "the function called for the application event (APP_OPENED_FROM_URL with the URL; SESSION_END with nothing); nil takes it away" },
		takeCamera = { "(callback: function = nil) -> nothing", "asks for a picture from the camera or photo library; there is none here, so it only logs and the callback is never called" },
	}),
	values = {
		{ "Events (for `setListener`)", { "APP_OPENED_FROM_URL", "the game was opened through a URL: called with it" },
			{ "SESSION_END", "the session ends" }, { "SESSION_START", "never sent" } },
		{ "Folders (for `getDirectoryInDomain`)", { "DOMAIN_DOCUMENTS", "the documents folder" }, { "DOMAIN_APP_SUPPORT", "the application's support folder" }, { "DOMAIN_CACHES", "the cache folder" } },
		{ "Orientations (from `getInterfaceOrientation`)", "INTERFACE_ORIENTATION_PORTRAIT", "INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN",
			"INTERFACE_ORIENTATION_LANDSCAPE_LEFT", "INTERFACE_ORIENTATION_LANDSCAPE_RIGHT" },
	},
}
