local TODO

return {
	about = "Immediate-mode drawing (lines, rectangles, ellipses, curves, textures) for draw callbacks.",
	functions = {
		drawAnimCurve = { "(a1: KIVOAnimCurveBase = nil, a2: number = 1) -> nothing", TODO },
		drawBoxOutline = { "(x: number = 0, y: number = 0, z: number = 0, a4: number = box.min.x, a5: number = box.min.y, a6: number = box.min.z) -> nothing", TODO },
		drawCircle = { "() -> nothing", TODO },
		drawEllipse = { "() -> nothing", TODO },
		drawLine = { "() -> nothing", TODO },
		drawLine3 = { "(x: number = 0, y: number = 0, z: number = 0, x: number = 0, y: number = 0, z: number = 0) -> nothing", TODO },
		drawPoints = { "() -> nothing", TODO },
		drawRay = { "(a1: number = 0, a2: number = 0, a3: number = 0, a4: number = 0) -> nothing", TODO },
		drawRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		drawText = { "() -> nothing", TODO },
		drawTexture = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		fillCircle = { "() -> nothing", TODO },
		fillEllipse = { "() -> nothing", TODO },
		fillFan = { "() -> nothing", TODO },
		fillRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
	},
}
