local TODO

return {
	about = "The prop of 2D scenes: placed, scaled and turned by x and y.",
	functions = {
		getRect = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		setFrame = { "() -> ?", TODO },
	},
}
