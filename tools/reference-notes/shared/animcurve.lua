-- Functions the animation curves share.
local TODO

return {
	getLength = { "() -> r1: ?", TODO },
	getValueAtTime = { "(a1: number) -> r1: ?, r2: ?, r3: ?", TODO },
	reserveKeys = { "(a1: number) -> nothing", TODO },
	setKey = { "(a1: number, a2: number, a3: number, a4: number, z: number = 0) -> nothing", TODO },
	setWrapMode = { "(a1: number = CLAMP) -> nothing", TODO },
}
