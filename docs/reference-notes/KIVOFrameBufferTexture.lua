return {
	about = "A frame buffer whose picture lands in a texture props can draw with.",
	notes = {
		"it is drawn into only while it is in `KIVORenderMgr.setBufferTable{ ... }` (those are drawn before the screen each frame): setting its render table alone draws nothing.",
	},
	functions = {
		getAge = { "() -> frames: integer", "the number of frames since the texture was last bound for drawing" },
		getSize = { "() -> width: integer, height: integer", "the size in pixels given to `init` (0, 0 before)" },
		init = { "(width: number, height: number, colorFormat: number = KIVOFrameBufferTexture.GL_RGBA8, depthFormat: number = 0, stencilFormat: number = 0) -> nothing", "makes the buffers, width x height pixels; a format of 0 leaves that buffer out (logs and does nothing where frame buffers are unsupported)" },
		release = { "() -> nothing", "lets go of the buffers and the texture; `init` again to use it" },
		setFilter = { "(minFilter: number, magFilter: number = minFilter) -> nothing", "the filters used when the texture is shrunk and enlarged (GL_ filter constants)" },
		setWrap = { "(wrap: boolean) -> nothing", "repeats the texture outside 0..1 instead of clamping to its edge" },
		softRelease = { "(age: integer = 0) -> released: boolean", "frees the GL side when the texture has not been bound for at least age frames (rebuilt, empty, when next used); whether it did" },
	},
	values = {
		{ "Filters (for `setFilter`)", "GL_LINEAR", "GL_NEAREST", "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", "GL_NEAREST_MIPMAP_NEAREST" },
		{ "Colour buffer formats (for `init`)", "GL_RGBA8", "GL_RGBA4", "GL_RGB5_A1" },
		{ "Depth and stencil buffer formats (for `init`)", "GL_DEPTH_COMPONENT16", "GL_STENCIL_INDEX8" },
	},
}
