local include = ...

return {
	about = "A GLSL program with typed uniforms, which are node attributes.",
	notes = {
		"uniform slots are 1-based and are also the shader's attributes: `shader:setAttr(1, 0.5)` sets the float or integer uniform in slot 1, and a colour or transform uniform follows a `KIVOColor` or `KIVOTransform` through `shader:setAttrLink(1, color, KIVOColor.COLOR_TRAIT)`. Call `reserveUniforms` before declaring any: declarations past the reserved count are ignored.",
		"the program is built the first time something draws with it; compile and link errors are logged then, and the shader draws nothing.",
	},
	functions = include("node", {
		clearUniform = { "(slot: integer) -> nothing", "empties the uniform slot (1-based); it sends nothing" },
		declareUniform = { "(slot: integer, name: string, type: number = 0, count: integer = 0) -> nothing", "slot (1-based) feeds the GLSL uniform of that name with a value of the type (UNIFORM_ constants); count is the number of matrices of a `UNIFORM_WORLD_MATRIX_ARRAY`" },
		declareUniformFloat = { "(slot: integer, name: string, value: number) -> nothing", "slot (1-based) is a float uniform, starting at value" },
		declareUniformInt = { "(slot: integer, name: string, value: integer) -> nothing", "slot (1-based) is an integer uniform, starting at value" },
		declareUniformSampler = { "(slot: integer, name: string, unit: integer = 1) -> nothing", "slot (1-based) is a sampler reading texture unit unit (1-based: a multi-texture's slot)" },
		getAge = { "() -> frames: integer", "the number of frames since the shader was last bound for drawing" },
		load = { "(vertexSource: string, fragmentSource: string) -> nothing", "the GLSL texts of the vertex and fragment shaders (built at the first draw)" },
		reserveUniforms = { "(count: integer = 0) -> nothing", "makes count empty uniform slots, dropping those declared before" },
		setVertexAttribute = { "(index: integer, name: string) -> nothing", "binds the GLSL vertex input of that name to vertex attribute index (1-based: the vertex format's attribute index plus 1)" },
		softRelease = { "(age: integer = 0) -> released: boolean", "frees the GL program when the shader has not been bound for at least age frames (rebuilt at the next use); whether it did" },
	}),
	values = {
		{ "Uniform types set from the shader's attributes (for `declareUniform`)", { "UNIFORM_FLOAT", "a float, `setAttr`" }, { "UNIFORM_INT", "an integer, `setAttr`" },
			{ "UNIFORM_SAMPLER", "a 1-based texture unit, `setAttr`" }, { "UNIFORM_COLOR", "a vec4 linked from a colour node" },
			{ "UNIFORM_TRANSFORM", "a mat4 linked from a transform" } },
		{ "Uniform types the engine fills as it draws (for `declareUniform`)", { "UNIFORM_PEN_COLOR", "the colour the prop draws with" },
			{ "UNIFORM_WORLD", "model to world" }, { "UNIFORM_VIEW", "world to view" }, { "UNIFORM_PROJ", "the projection" },
			{ "UNIFORM_WORLD_VIEW", "model to view" }, { "UNIFORM_VIEW_PROJ", "world to clip space" }, { "UNIFORM_WORLD_VIEW_PROJ", "model to clip space" },
			{ "UNIFORM_WORLD_VIEW_PROJ_INVERSE", "clip space to model" },
			{ "UNIFORM_WORLD_MATRIX_ARRAY", "the prop's skeleton (a transform list), count matrices" }, { "UNIFORM_WORLD_MATRIX_ARRAY_COUNT", "the number of transforms in the skeleton" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
