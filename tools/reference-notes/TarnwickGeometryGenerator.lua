local TODO

return {
	about = "Builds the game's leg geometry: coloured strokes into a triangulated slab in two vertex buffers.",
	functions = {
		createLegGeometry = { "(a1: userdata, a2: userdata, a3: table, a4: table, a5: number, a6: number, a7: number, a8: number, a9: boolean, a10: number, a11: number, a12: table) -> r1: ?, r2: ?", TODO },
	},
}
