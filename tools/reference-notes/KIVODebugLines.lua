return {
	about = "Which debug outlines are drawn, in which colour and width.",
	functions = {
		setStyle = { "(style: number, width: number = 1, r: number = 1.0, g: number = 1.0, b: number = 1.0, a: number = 1.0) -> nothing", "shows the outline kind (a constant below) drawn width pixels wide in the colour (components 0 to 1)" },
		showStyle = { "(style: number, show: boolean = true) -> nothing", "shows or hides the outline kind, keeping its width and colour" },
	},
	values = {
		{ "Outline kinds (for `setStyle` and `showStyle`)", { "PROP_MODEL_BOUNDS", "each prop's bounds in its own space" }, { "PROP_WORLD_BOUNDS", "each prop's bounds in the world" },
			{ "PARTITION_CELLS", "the partition cell each prop is filed in" }, { "PARTITION_PADDED_CELLS", "those cells with their padding" },
			{ "TEXT_BOX", "each text box's frame" }, { "TEXT_BOX_BASELINES", "the baselines of its lines" }, { "TEXT_BOX_LAYOUT", "the box of each of its lines" } },
	},
}
