return {
	about = "Where on the window a layer draws (pixels) and how many world units fit across it.",
	functions = {
		setOffset = { "(x: number, y: number) -> nothing", "moves the picture in normalised units: (0, 0) keeps the world origin at the centre, (-1, 1) puts it at the top-left corner" },
		setRotation = { "(degrees: number = 0) -> nothing", "turns the picture; a positive angle turns it clockwise on the screen" },
		setScale = { "(width: number, height: number) -> nothing", "world units across and down the viewport; 0 for one axis keeps the aspect from the other (both 0: a unit is a pixel)" },
		setSize = { "(width: number, height: number, xMax: number = nil, yMax: number = nil) -> nothing", "the viewport's rectangle in window pixels: (width, height) from the top left, or (xMin, yMin, xMax, yMax)" },
	},
}
