return {
	about = "Numbered log messages with levels, to standard output or a log file.",
	notes = {
		"every run prints a `TEXTURE: '<name>' <bytes> = <MB>MB < <kind>` line for each texture it loads: a status message. `KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_WARNING)` silences it (and every status message), `LOG_ERROR` also the `TEXTURE: ... is not a power of two` warnings; `KIVOLogMgr.registerLogMessage(KIVOLogMgr.KIVOTexture_MemoryUse_SDFS)` (no format) removes that message alone.",
	},
	functions = {
		closeFile = { "() -> nothing", "sends the log to standard output again" },
		isDebugBuild = { "() -> debug: boolean", "whether the engine is a debug build (always false)" },
		log = { "(text: string) -> nothing", "writes the text as it is to the log (add the newline yourself)" },
		openFile = { "(path: string) -> nothing", "sends the log to the file, replacing it" },
		registerLogMessage = { '(messageID: number, format: string = "", level: number = KIVOLogMgr.LOG_STATUS) -> nothing', "replaces the format (printf style) and level of a numbered message; an empty format removes it" },
		setLogLevel = { "(level: number = KIVOLogMgr.LOG_NONE) -> nothing", "the highest level written: LOG_ERROR, LOG_WARNING or LOG_STATUS (the default); LOG_NONE writes nothing" },
		setTypeCheckLuaParams = { "(check: boolean = false) -> nothing", "whether script calls check their arguments' types (on by default; off, wrong types read as defaults)" },
	},
	values = {
		{ "Levels (for `setLogLevel` and `registerLogMessage`)", "LOG_NONE", "LOG_ERROR", "LOG_WARNING", "LOG_STATUS" },
		{ "Message ids (for `registerLogMessage`; the suffix names the format's arguments: D number, S string, F float, P pointer)",
			"KIVOAction_Profile_PSFF", "KIVOBox2DBody_InvalidVertexCount_D", "KIVOBox2DBody_MissingInstance", "KIVOBox2DFixture_MissingInstance",
			"KIVOBox2DJoint_MissingInstance", "KIVOBox2DWorld_IsLocked", "KIVOGfxDevice_OpenGLError_S", "KIVOGfxResource_MissingDevice",
			"KIVONode_AttributeNotFound", "KIVOShader_ShaderInfoLog_S", { "KIVOTexture_MemoryUse_SDFS", "the TEXTURE status line" },
			"KIVOTexture_NoFramebuffer", { "KIVOTexture_NonPowerOfTwo_SDD", "the TEXTURE power-of-two warning" }, "KIVO_BadCast_DS",
			"KIVO_FileNotFound_S", "KIVO_FunctionDeprecated_S", "KIVO_IndexNoReserved", "KIVO_IndexOutOfRange_DDD", "KIVO_NewIsUnsupported",
			"KIVO_ParamTypeMismatch", "KIVO_ParamTypeMismatch_DSS" },
	},
}
