local sizedType = "index: integer, type: number, size: integer"

return {
	about = "The byte layout of one vertex.",
	notes = {
		"attributes lie in the vertex in the order they are declared, with no padding; write each vertex's values in that order. index is the shader's vertex attribute (1-based, as in `KIVOShader.setVertexAttribute`; the built-in sprite and mesh shaders read position 1, texture coordinate 2, colour 3).",
	},
	functions = {
		declareAttribute = { "(" .. sizedType .. ", normalized: boolean = false) -> nothing", "adds an attribute of size components (1 to 4) of the GL type; normalized: integer values read as 0..1 (or -1..1)" },
		declareColor = { "(index: integer, type: number) -> nothing", "adds a colour: four normalized components (GL_UNSIGNED_BYTE for `writeColor32`)" },
		declareCoord = { "(" .. sizedType .. ") -> nothing", "adds the position: size components (2 to 4) of the type; the vertex buffer's bounds come from it when they are floats" },
		declareNormal = { "(index: integer, type: number) -> nothing", "adds a normal: three components of the type" },
		declareUV = { "(" .. sizedType .. ") -> nothing", "adds a texture coordinate of size components of the type" },
	},
	values = {
		{ "Component types (for the declarations)", "GL_FLOAT", "GL_BYTE", "GL_UNSIGNED_BYTE", "GL_SHORT", "GL_UNSIGNED_SHORT" },
	},
}
