local include = ...

return {
	about = "The prop of 2D scenes: placed, scaled and turned by x and y.",
	functions = include("transform2d", {
		getRect = { "() -> xMin: number, yMin: number, xMax: number, yMax: number", "the model bounds of what the prop draws (nothing when it has none)" },
		setFrame = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "model bounds that replace the deck's for culling and picking" },
	}),
}
