local include = ...

return {
	about = "Values the host publishes about the device, the application and the screen, read as fields (`KIVOEnvironment.horizontalResolution`).",
	notes = {
		"the values are fields of the class, read when needed (`KIVOEnvironment.documentDirectory`); a value the host does not know is nil.",
	},
	values = {
		{ "The application (set when a game folder runs, from its info.json; nil in a script run or without the key)",
			{ "appDisplayName", "CFBundleDisplayName" }, { "appID", "CFBundleIdentifier, which also names the game's data folders" },
			{ "appVersion", "CFBundleShortVersionString" }, absent = true },
		{ "Folders", { "documentDirectory", "the game's own documents folder (nil when neither HOME nor XDG_DATA_HOME is set)" },
			{ "cacheDirectory", "the game's cache folder" }, { "resourceDirectory", "the game's folder (a script's folder in a script run)" } },
		{ "The device", "devName", "devModel", "deviceID", "osBrand", "osVersion", "connectionType" },
		{ "The screen", { "horizontalResolution", "pixels" }, { "verticalResolution", "pixels" }, "screenDpi", "iosRetinaDisplay", "iosScale" },
		{ "Operating systems (values of `osBrand`)", "OS_BRAND_LINUX", "OS_BRAND_ANDROID", "OS_BRAND_IOS", "OS_BRAND_OSX", "OS_BRAND_WINDOWS", "OS_BRAND_UNAVAILABLE" },
		{ "Connections (values of `connectionType`)", "CONNECTION_TYPE_NONE", "CONNECTION_TYPE_WIFI", "CONNECTION_TYPE_WWAN" },
		{ "Events (for `setListener`)", { "EVENT_VALUE_CHANGED", "a value changed: called with its name and new value" } },
	},
	functions = include("node", {
		generateGUID = { "() -> guid: string", "a new random (version 4) UUID as 36 lower-case characters, e.g. `1b4e28ba-2fa1-41d2-883f-0016d3cca427` (\"\" when no random bytes can be had)" },
		getMACAddress = { "() -> address: string", "a network adapter's hardware address as 12 upper-case hex digits, no separators (all zeros when none is found)" },
		setListener = { "(eventID: number, listener: function = nil) -> nothing", "the function called for the event (with the event's values, no object); nil takes it away" },
		setValue = { "(key: string, value: any = nil) -> nothing", "sets the field (nil clears it) and calls the EVENT_VALUE_CHANGED listener with the key and value" },
	}),
}
