return {
	about = "A texture that is also an editable image.",
	notes = {
		"the texture shows the pixels as of the last `invalidate()`: call it after `init`, `load` or any pixel change, or the texture keeps the old picture (or draws as empty).",
	},
	functions = {
		getAge = { "() -> frames: integer", "the number of frames since the texture was last bound for drawing" },
		invalidate = { "(xMin: integer = 0, yMin: integer = 0, xMax: integer = 0, yMax: integer = 0) -> nothing", "sends the image to the texture at its next use: all of it without arguments, else only the pixel rectangle (0-based, max edges excluded)" },
		release = { "() -> nothing", "lets go of the texture and empties the image" },
		setFilter = { "(minFilter: number, magFilter: number = minFilter) -> nothing", "the filters used when the texture is shrunk and enlarged (GL_ filter constants)" },
		setWrap = { "(wrap: boolean) -> nothing", "repeats the texture outside 0..1 instead of clamping to its edge" },
		softRelease = { "(age: integer = 0) -> released: boolean", "frees the GL texture when it has not been bound for at least age frames, keeping the image to send again at the next use; whether it did" },
	},
	values = {
		{ "Filters (for `setFilter`)", "GL_LINEAR", "GL_NEAREST", "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", "GL_NEAREST_MIPMAP_NEAREST" },
		{ "Frame buffer formats (for `KIVOFrameBufferTexture.init`; no use here)", "GL_RGBA8", "GL_RGBA4", "GL_RGB5_A1", "GL_DEPTH_COMPONENT16", "GL_STENCIL_INDEX8" },
	},
}
