local TODO

return {
	about = "A bitmap in memory: pixel operations, PNG and JPEG reading, PNG writing.",
	functions = {
		bleedRect = { "(a1: number = 0, a2: number = 0, a3: number = 0, a4: number = 0) -> nothing", TODO },
		compare = { "(a1: userdata) -> r1: ?", TODO },
		convertColors = { "(a1: number) -> nothing", TODO },
		convertToGrayScale = { "() -> nothing", TODO },
		copy = { "() -> nothing", TODO },
		copyBits = { "(a1: userdata, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number) -> nothing", TODO },
		copyRect = { "(a1: userdata, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a10: number = FILTER_LINEAR) -> nothing", TODO },
		fillCircle = { "(a1: number, a2: number, a3: number, r: number = 0.0, g: number = 0.0, b: number = 0.0, a: number = 0.0) -> nothing", TODO },
		fillRect = { "(a1: number, a2: number, a3: number, a4: number, r: number = 0.0, g: number = 0.0, b: number = 0.0, a: number = 0.0) -> nothing", TODO },
		getColor32 = { "(a1: number, a2: number) -> r1: ?", TODO },
		getFormat = { "() -> r1: ?", TODO },
		getRGBA = { "(a1: number, a2: number) -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getSize = { "() -> r1: ?, r2: ?", TODO },
		init = { "(a1: number, a2: number, a3: number = QXPackedColor::RGBA_8888) -> nothing", TODO },
		load = { "(a1: string, a2: number = 0) -> nothing", TODO },
		loadFromBuffer = { "(a1: userdata, a2: number = 0) -> nothing", TODO },
		padToPow2 = { "() -> nothing", TODO },
		resize = { "(a1: number, a2: number, a3: number = FILTER_LINEAR) -> nothing", TODO },
		resizeCanvas = { "(a1: number, a2: number, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setColor32 = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setRGBA = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a: number = 1.0) -> nothing", TODO },
		writePNG = { "(a1: string) -> nothing", TODO },
	},
}
