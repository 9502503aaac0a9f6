return {
	about = "The engine's built-in vertex layouts.",
	functions = {
		getFormat = { "(formatID: number = nil) -> format: KIVOVertexFormat", "the built-in format (made at the first call); nothing for any other id" },
	},
	values = {
		{ "Built-in formats (for `getFormat`)", { "XYZC", "x, y, z floats and four colour bytes (16 bytes)" },
			{ "XYZWC", "x, y, z, w floats and four colour bytes (20 bytes)" },
			{ "XYZWUVC", "x, y, z, w floats, u, v floats and four colour bytes (28 bytes; what the mesh shader reads)" } },
	},
}
