local TODO

return {
	about = "The spatial index of a layer's props, answering point, ray and rectangle picks.",
	functions = {
		clear = { "() -> nothing", TODO },
		insertProp = { "() -> nothing", TODO },
		propForPoint = { "(x: number = 0, y: number = 0, z: number = 0) -> r1: ?", TODO },
		propForRay = { "() -> r1: ?", TODO },
		propListForPoint = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", TODO },
		propListForRay = { "() -> nothing", TODO },
		propListForRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		removeProp = { "() -> nothing", TODO },
		reserveLevels = { "(a1: number = 0) -> nothing", TODO },
		setLevel = { "(a1: number = 1, a2: number = 1, a3: number = 0, a4: number = 0) -> nothing", TODO },
		setPlane = { "(a1: number = PLANE_XY) -> nothing", TODO },
	},
}
