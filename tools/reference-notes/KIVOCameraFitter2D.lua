local include = ...
local TODO

return {
	about = "Moves and zooms a 2D camera so its anchors stay in view, as an action.",
	functions = include("node", {
		clearAnchors = { "() -> nothing", TODO },
		clearFitMode = { "(a1: number = FITTING_MODE_MASK) -> nothing", TODO },
		getFitDistance = { "() -> r1: ?", TODO },
		getFitLoc = { "() -> r1: ?, r2: ?", TODO },
		getFitMode = { "() -> r1: ?", TODO },
		getFitScale = { "() -> r1: ?", TODO },
		getTargetLoc = { "() -> r1: ?, r2: ?", TODO },
		getTargetScale = { "() -> r1: ?", TODO },
		insertAnchor = { "(a1: userdata) -> nothing", TODO },
		removeAnchor = { "(a1: userdata) -> nothing", TODO },
		setBounds = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setCamera = { "(a1: KIVOTransform = nil) -> nothing", TODO },
		setDamper = { "(a1: number = 0) -> nothing", TODO },
		setFitLoc = { "(a1: number = 0, a2: number = 0, a3: boolean = false) -> nothing", TODO },
		setFitMode = { "(a1: number = FITTING_MODE_DEFAULT) -> nothing", TODO },
		setFitScale = { "(a1: number = 1, a2: boolean = false) -> nothing", TODO },
		setMin = { "(a1: number = 0) -> nothing", TODO },
		setViewport = { "(a1: KIVOViewport = nil) -> nothing", TODO },
		snapToTarget = { "(a1: KIVOTransform = nil) -> nothing", TODO },
	}),
}
