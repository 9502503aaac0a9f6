return {
	about = "Which debug outlines are drawn, in which colour and width.",
	notes = {
		"every style starts hidden, and a layer draws outlines only after `layer:showDebugLines()`: both must be on before anything shows.",
	},
	functions = {
		setStyle = { "(styleID: number, width: number = 1, r: number = 1, g: number = 1, b: number = 1, a: number = 1) -> nothing", "shows the style's outlines with this line width (pixels) and colour (0 to 1 each); ids outside the table change nothing" },
		showStyle = { "(styleID: number, show: boolean = true) -> nothing", "shows or hides the style's outlines, keeping its colour and width" },
	},
	values = {
		{ "Style ids (for `setStyle`, `showStyle`)", { "PARTITION_CELLS", "the partition cell a prop is filed in" }, { "PARTITION_PADDED_CELLS", "that cell, padded" },
			{ "PROP_MODEL_BOUNDS", "a prop's model bounds, in its own space" }, { "PROP_WORLD_BOUNDS", "a prop's world bounds" },
			{ "TEXT_BOX", "a text box's frame" }, { "TEXT_BOX_BASELINES", "each laid-out text line's baseline" }, { "TEXT_BOX_LAYOUT", "each laid-out text line's rectangle" } },
	},
}
