-- The 2D classes' transform methods: x and y of the 3D ones, z left at 0
-- (scale at 1), rotations about z in degrees.
local ease = "length: number = 0, easeType: number = KIVOEaseType.SMOOTH"
local eased = " over length seconds (returns the ease driver, started; at once, returning nothing, when length is 0)"
return {
	addLoc = { "(dx: number = 0, dy: number = 0) -> nothing", "adds to the location" },
	addPiv = { "(dx: number = 0, dy: number = 0) -> nothing", "adds to the pivot" },
	addRot = { "(degrees: number = 0) -> nothing", "adds to the rotation" },
	addScl = { "(dx: number = 0, dy: number = dx) -> nothing", "adds to the scale" },
	getLoc = { "() -> x: number, y: number", "the location, relative to the parent" },
	getPiv = { "() -> x: number, y: number", "the pivot" },
	getScl = { "() -> x: number, y: number", "the scale" },
	modelToWorld = { "(x: number = 0, y: number = 0) -> x: number, y: number", "a model point in world units (as of the last update)" },
	move = { "(dx: number = 0, dy: number = 0, degrees: number = 0, dxScl: number = 0, dyScl: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "adds to location, rotation and scale" .. eased },
	moveLoc = { "(dx: number = 0, dy: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "adds to the location" .. eased },
	movePiv = { "(dx: number = 0, dy: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "adds to the pivot" .. eased },
	moveRot = { "(degrees: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "adds to the rotation" .. eased },
	moveScl = { "(dx: number = 0, dy: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "adds to the scale" .. eased },
	seek = { "(x: number = 0, y: number = 0, degrees: number = 0, xScl: number = 1, yScl: number = 1, " .. ease .. ") -> driver: KIVOEaseDriver", "moves location, rotation and scale to their goals" .. eased },
	seekLoc = { "(x: number = 0, y: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "moves the location to the goal" .. eased },
	seekPiv = { "(x: number = 0, y: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "moves the pivot to the goal" .. eased },
	seekRot = { "(degrees: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver", "turns to the goal angle" .. eased },
	seekScl = { "(x: number = 1, y: number = 1, " .. ease .. ") -> driver: KIVOEaseDriver", "moves the scale to the goal" .. eased },
	setLoc = { "(x: number = 0, y: number = 0) -> nothing", "the location, relative to the parent (world units without one)" },
	setPiv = { "(x: number = 0, y: number = 0) -> nothing", "the pivot: the model point placed at the location, about which it turns and scales" },
	setRot = { "(degrees: number = 0) -> nothing", "the rotation about z; `getRot` stays the 3D one, so the angle is its third value (`select(3, p:getRot())`)" },
	setScl = { "(x: number = 0, y: number = x) -> nothing", "the scale; y follows x when left out" },
	worldToModel = { "(x: number = 0, y: number = 0) -> x: number, y: number", "a world point in model space (as of the last update)" },
}
