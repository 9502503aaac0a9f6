return {
	about = "The engine's built-in shaders.",
	functions = {
		getShader = { "(shaderID: number = nil) -> shader: KIVOShader", "the built-in shader (made at the first call); nothing for any other id" },
	},
	values = {
		{ "Built-in shaders (for `getShader`)", { "DECK2D_SHADER", "textured sprites tinted by the vertex colour (what decks draw with)" },
			{ "DECK2D_TEX_ONLY_SHADER", "textured sprites, vertex colour ignored" }, { "FONT_SHADER", "glyphs: the texture's alpha times the vertex colour" },
			{ "LINE_SHADER", "untextured, coloured primitives (immediate drawing)" }, { "MESH_SHADER", "meshes, transformed on the GPU and tinted by the prop's colour" } },
	},
}
