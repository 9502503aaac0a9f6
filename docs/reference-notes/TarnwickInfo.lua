return {
	about = "The build values the host writes (version, build, kind), read as fields.",
	values = {
		{ "The build (set by the game's host from its info.json; missing in a script run)", { "version", "CFBundleShortVersionString" },
			{ "buildNumber", "CFBundleVersion" }, { "isBeta", "true in a beta build" }, { "crashReportAppID", "the id crash reports are filed under" }, absent = true },
	},
	functions = {
	},
}
