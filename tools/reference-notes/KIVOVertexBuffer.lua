local include = ...
local TODO

return {
	about = "Vertex bytes of its own, described by a vertex format, for meshes.",
	functions = include("stream", {
		bless = { "() -> nothing", TODO },
		getAge = { "() -> r1: ?", TODO },
		release = { "() -> nothing", TODO },
		reserve = { "(a1: number = 0) -> nothing", TODO },
		reserveVBOs = { "(a1: number = 0) -> nothing", TODO },
		reserveVerts = { "(a1: number = 0) -> nothing", TODO },
		reset = { "() -> nothing", TODO },
		setFormat = { "(a1: KIVOVertexFormat = nil) -> nothing", TODO },
		softRelease = { "(a1: number = 0) -> r1: ?", TODO },
		writeColor32 = { "(r: number = 1, g: number = 1, b: number = 1, a: number = 1) -> nothing", TODO },
	}),
}
