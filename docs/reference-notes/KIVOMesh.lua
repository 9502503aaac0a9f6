local texture = "KIVOTexture|KIVOMultiTexture|KIVOImage|KIVODataBuffer|string"

return {
	about = "A vertex buffer drawn whole, in vertex order or through an index buffer.",
	notes = {
		"a mesh's vertices go to the shader untransformed, so it needs a shader that applies the transform itself (by default the built-in mesh shader); its vertex buffer's format must hold what that shader reads.",
	},
	functions = {
		setBoundsDeck = { "(boundsDeck: KIVOBoundsDeck = nil) -> nothing", "takes the mesh's bounds from the bounds deck instead of the vertex buffer's" },
		setIndexBuffer = { "(indexBuffer: KIVOIndexBuffer = nil) -> nothing", "draws the vertices in the index buffer's order; nil: in vertex order" },
		setPenWidth = { "(width: number) -> nothing", "the line width in pixels, for line primitives" },
		setPointSize = { "(size: number) -> nothing", "the point size in pixels, for `GL_POINTS`" },
		setPrimType = { "(primType: number) -> nothing", "the primitive the vertices make (GL_ constants; GL_TRIANGLES at first); any other number draws nothing" },
		setShader = { "(shader: KIVOShader) -> nothing", "draws with this shader instead of the built-in mesh shader (anything but a shader: the built-in one again)" },
		setTexture = { "(texture: " .. texture .. " = nil) -> texture: KIVOTexture|KIVOMultiTexture", "the texture the mesh draws with; anything but a texture is loaded into a new one; returns the texture, or nothing when none was set" },
		setVertexBuffer = { "(vertexBuffer: KIVOVertexBuffer = nil) -> nothing", "the vertices drawn (and, without a bounds deck, the bounds)" },
	},
	values = {
		{ "Primitives (for `setPrimType`)", "GL_TRIANGLES", "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_LINES", "GL_LINE_STRIP", "GL_LINE_LOOP", "GL_POINTS" },
	},
}
