return {
	about = "A texture loaded from a file, an image, a data buffer or a stream.",
	notes = {
		"`setFilter` with one argument uses it for magnifying too: give a mipmap filter only as the first of two, with GL_LINEAR or GL_NEAREST as the second (magnifying takes no mipmap filter).",
	},
	functions = {
		getAge = { "() -> age: number", "how many frames have been rendered since the texture was last drawn" },
		getSize = { "() -> width: number, height: number", "the texture's size in pixels" },
		load = { "(source: string|KIVOImage|KIVODataBuffer|KIVOFileStream|KIVOMemStream|KIVODataBufferStream|KIVOStreamReader, transform: number = nil, debugName: string = nil) -> nothing", "replaces the texture's picture with a file's, an image's (copied), a data buffer's or a stream's (from its cursor); transform is KIVOImage flags (TRUECOLOR and PREMULTIPLY_ALPHA by default; not for images); the GL texture is made when it is first drawn" },
		release = { "() -> nothing", "frees the texture's GL object and its picture; it draws nothing until loaded again" },
		setFilter = { "(minFilter: number, magFilter: number = minFilter) -> nothing", "the GL filters for shrinking and enlarging (GL_LINEAR, GL_NEAREST, and for shrinking the GL_..._MIPMAP_... ones); by default GL_LINEAR and GL_NEAREST" },
		setWrap = { "(repeat: boolean) -> nothing", "repeats the texture outside 0 to 1 (true) or clamps it to the edge (false, the default)" },
		softRelease = { "(age: number = 0) -> released: boolean", "when the texture has not been drawn for age frames and can be loaded again, frees its GL object (remade when next drawn)" },
	},
	values = {
		{ "Filters (for `setFilter`)", "GL_LINEAR", "GL_NEAREST", "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", "GL_NEAREST_MIPMAP_NEAREST" },
		{ "Storage formats (for `KIVOFrameBufferTexture:init`)", { "GL_RGBA8", "colour, 8 bits a channel" }, { "GL_RGBA4", "colour, 4 bits a channel" },
			{ "GL_RGB5_A1", "colour, 5 bits a channel and 1 of alpha" }, { "GL_DEPTH_COMPONENT16", "a 16-bit depth buffer" }, { "GL_STENCIL_INDEX8", "an 8-bit stencil buffer" } },
	},
}
