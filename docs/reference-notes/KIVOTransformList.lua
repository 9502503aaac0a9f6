return {
	about = "Slots of transforms feeding a shader's matrix palette (a prop's `setSkeleton`).",
	functions = {
		getTransform = { "(index: number) -> transform: KIVOTransform", "the transform in slot index (1-based); nil when the slot is empty or past the list" },
		reserve = { "(count: number = 0, make: boolean = false) -> nothing", "count empty slots (releasing the transforms held before), each given a new transform when make is true; at most 1048576" },
		setTransform = { "(index: number, transform: KIVOTransform = nil) -> nothing", "puts the transform in slot index (1-based; past the list: nothing); nil empties the slot" },
	},
}
