local TODO

return {
	about = "Draws its partition's props through its camera and viewport in its sort order; converts window and world positions.",
	functions = {
		clear = { "() -> nothing", TODO },
		getFitting = { "(a1: number, a2: number, a3: number, a4: number, a5: number = 0, a6: number = 0) -> r1: ?, r2: ?, r3: ?", TODO },
		getPartition = { "() -> r1: ?", TODO },
		getSortMode = { "() -> r1: ?", TODO },
		getSortScale = { "() -> r1: ?, r2: ?, r3: ?", TODO },
		insertProp = { "(a1: userdata) -> nothing", TODO },
		removeProp = { "(a1: userdata) -> nothing", TODO },
		setBox2DWorld = { "(a1: userdata) -> nothing", TODO },
		setCamera = { "(a1: KIVOCamera = nil) -> nothing", TODO },
		setClearColor = { "(a1: KIVOColor = nil, g: number = 0.0, b: number = 0.0, a: number = 1.0) -> nothing", TODO },
		setClearDepth = { "(a1: boolean = false) -> nothing", TODO },
		setCpSpace = { "(a1: userdata) -> nothing", TODO },
		setParallax = { "(a1: number = 1, a2: number = 1, a3: number = 1) -> nothing", TODO },
		setPartition = { "(a1: userdata) -> nothing", TODO },
		setPartitionCull2D = { "(a1: boolean = false) -> nothing", TODO },
		setSortMode = { "(a1: number = KIVOPartitionResultBuffer::SORT_PRIORITY_ASCENDING) -> nothing", TODO },
		setSortScale = { "(a1: number = 0, a2: number = 0, a3: number = 0, a4: number = 1) -> nothing", TODO },
		setViewport = { "(a1: userdata) -> nothing", TODO },
		showDebugLines = { "(a1: boolean = true) -> nothing", TODO },
		wndToWorld = { "(a1: number, a2: number, z: number = 0) -> r1: ?, r2: ?, r3: ?, r4: ?, r5: ?, r6: ?", TODO },
		worldToWnd = { "(a1: number, a2: number, z: number = 0) -> nothing", TODO },
	},
}
