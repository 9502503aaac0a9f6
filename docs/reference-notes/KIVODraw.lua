local texture = "KIVOTexture|KIVOFrameBufferTexture|KIVOImageTexture|KIVOMultiTexture|KIVOImage|KIVODataBuffer|string"

return {
	about = "Immediate-mode drawing (lines, rectangles, ellipses, curves, textures) for draw callbacks.",
	notes = {
		"these write into the frame being drawn, so call them from a script deck's draw callback (`setDrawCallback`), where the prop's transforms are set; they draw in the device's pen colour and width (`KIVOGfxDevice.setPenColor`, `setPenWidth`).",
		"`drawLine`, `drawPoints` and `fillFan` take their points either as x1, y1, x2, y2, ... or as one table `{ x1, y1, x2, y2, ... }`; a coordinate left without its pair is ignored.",
		"`drawTexture` leaves blending off and the pen as it was; a file name, image or data buffer is loaded into a texture for that one call, which is slow every frame: load a `KIVOTexture` once instead.",
	},
	functions = {
		drawAnimCurve = { "(curve: KIVOAnimCurve = nil, resolution: integer = 1) -> nothing", "the graph of a scalar curve (time along x, value along y) as resolution segments over its length; vector and quaternion curves, and anything else, draw nothing" },
		drawBoxOutline = { "(x0: number = 0, y0: number = 0, z0: number = 0, x1: number = x0, y1: number = y0, z1: number = z0) -> nothing", "the twelve edges of the box with these corners" },
		drawCircle = { "(x: number = 0, y: number = 0, radius: number = 0, steps: integer = 64) -> nothing", "the outline of a circle, as a loop of steps points" },
		drawEllipse = { "(x: number = 0, y: number = 0, xRadius: number = 0, yRadius: number = 0, steps: integer = 64) -> nothing", "the outline of an ellipse, as a loop of steps points" },
		drawLine = { "(...: number|table) -> nothing", "a line strip through the points (x, y pairs, or one table of them)" },
		drawLine3 = { "(x0: number = 0, y0: number = 0, z0: number = 0, x1: number = 0, y1: number = 0, z1: number = 0) -> nothing", "one 3D segment" },
		drawPoints = { "(...: number|table) -> nothing", "a point at each x, y pair (or each pair in one table)" },
		drawRay = { "(x: number = 0, y: number = 0, dx: number = 0, dy: number = 0) -> nothing", "the line through the point along the direction, across the whole view (nothing for a zero direction or a line off the view)" },
		drawRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", "the outline of the rectangle" },
		drawText = { "(...: any) -> nothing", "does nothing (draw text with a `KIVOTextBox`)" },
		drawTexture = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0, texture: " .. texture .. " = nil) -> nothing", "the whole texture stretched over the rectangle, unblended and untinted; a value that loads nothing draws nothing" },
		fillCircle = { "(x: number = 0, y: number = 0, radius: number = 0, steps: integer = 64) -> nothing", "a filled circle of steps rim points" },
		fillEllipse = { "(x: number = 0, y: number = 0, xRadius: number = 0, yRadius: number = 0, steps: integer = 64) -> nothing", "a filled ellipse of steps rim points" },
		fillFan = { "(...: number|table) -> nothing", "a triangle fan over the points (x, y pairs, or one table of them), the first point its hub" },
		fillRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", "the filled rectangle" },
	},
}
