local include = ...
local TODO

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
		generateGUID = { "() -> r1: ?", TODO },
		getMACAddress = { "() -> r1: ?", TODO },
		setValue = { "(a1: string = nil) -> nothing", TODO },
	}),
}
