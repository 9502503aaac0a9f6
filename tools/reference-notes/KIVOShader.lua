local include = ...
local TODO

return {
	about = "A GLSL program with typed uniforms, which are node attributes.",
	functions = include("node", {
		clearUniform = { "(a1: number) -> nothing", TODO },
		declareUniform = { "(a1: number, a2: string, a3: number = 0, a4: number = 0) -> nothing", TODO },
		declareUniformFloat = { "(a1: number, a2: string, a3: number) -> nothing", TODO },
		declareUniformInt = { "(a1: number, a2: string, a3: number) -> nothing", TODO },
		declareUniformSampler = { "(a1: number, a2: string, a3: number = 1) -> nothing", TODO },
		getAge = { "() -> r1: ?", TODO },
		load = { "(a1: string, a2: string) -> nothing", TODO },
		reserveUniforms = { "(a1: number = 0) -> nothing", TODO },
		setVertexAttribute = { "(a1: number, a2: string) -> nothing", TODO },
		softRelease = { "(a1: number = 0) -> r1: ?", TODO },
	}),
}
