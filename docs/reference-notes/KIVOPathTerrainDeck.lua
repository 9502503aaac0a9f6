return {
	about = "Terrain kinds for path searches: masks and costs.",
	notes = {
		"a grid tile value (flags taken off) is its terrain index, 1-based. `setMask` reads the mask as a signed 32-bit number: pass -1 (not 0xFFFFFFFF) for every bit, while `getMask` returns it unsigned (4294967295).",
	},
	functions = {
		getMask = { "(index: number) -> mask: number", "the terrain's mask (unsigned); nothing for an index outside 1 to the reserved count" },
		getTerrainVec = { "(index: number) -> ...: number", "the terrain's vector, one value per component; nothing for an index outside the deck" },
		reserve = { "(count: number, vectorSize: number = 0) -> nothing", "makes count terrains, each with mask 0xFFFFFFFF and a vector of vectorSize zeros; at most 1048576 terrains and 16777216 values in all (more is logged and changes nothing)" },
		setMask = { "(index: number, mask: number) -> nothing", "sets the terrain's mask (read as signed: -1 is every bit); an index outside the deck is ignored" },
		setTerrainVec = { "(index: number, ...: number) -> nothing", "sets the first components of the terrain's vector to the values (those past the vector size are dropped, the rest kept)" },
	},
}
