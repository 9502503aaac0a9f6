local include = ...

-- moves and seeks: with a length above 0 an ease driver (started) does the
-- work and is returned; with none the change is made at once
local ease = "length: number = 0, easeType: number = KIVOEaseType.SMOOTH"
local function move(what)
	return { "(dx: number = 0, dy: number = 0, dz: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver",
		"adds to the " .. what .. " over length seconds (returns the ease driver; at once, returning nothing, when length is 0)" }
end
local function seek(what, goal)
	return { "(x: number = " .. goal .. ", y: number = " .. goal .. ", z: number = " .. goal .. ", " .. ease .. ") -> driver: KIVOEaseDriver",
		"moves the " .. what .. " to the goal over length seconds (returns the ease driver; at once, returning nothing, when length is 0)" }
end

return {
	about = "Places an object: location, pivot, scale, rotation and shear below an optional parent, with eased moves and seeks.",
	notes = {
		"world values (`getWorldLoc`, `modelToWorld`, partition queries) are those of the last update: after `setLoc` they change at the next step, or at once after `forceUpdate()`.",
	},
	functions = include("node", {
		addLoc = { "(dx: number = 0, dy: number = 0, dz: number = 0) -> nothing", "adds to the location" },
		addPiv = { "(dx: number = 0, dy: number = 0, dz: number = 0) -> nothing", "adds to the pivot" },
		addRot = { "(dx: number = 0, dy: number = 0, dz: number = 0) -> nothing", "adds to the rotation (degrees)" },
		addScl = { "(dx: number = 0, dy: number = dx, dz: number = 0) -> nothing", "adds to the scale" },
		getLoc = { "() -> x: number, y: number, z: number", "the location, relative to the parent" },
		getPiv = { "() -> x: number, y: number, z: number", "the pivot: the model point that sits at the location and that rotation and scale turn about" },
		getRot = { "() -> x: number, y: number, z: number", "the rotation about each axis, in degrees" },
		getScl = { "() -> x: number, y: number, z: number", "the scale" },
		getWorldDir = { "() -> x: number, y: number, z: number", "the direction the transform faces in the world (its x axis after the last update)" },
		getWorldLoc = { "() -> x: number, y: number, z: number", "the location in world units after the last update" },
		getWorldRot = { "() -> degrees: number", "the rotation about z in the world after the last update" },
		getWorldScl = { "() -> x: number, y: number, z: number", "the scale in the world after the last update" },
		modelToWorld = { "(x: number = 0, y: number = 0, z: number = 0) -> x: number, y: number, z: number", "a model point in world units (as of the last update)" },
		move = { "(dx: number = 0, dy: number = 0, dz: number = 0, dxRot: number = 0, dyRot: number = 0, dzRot: number = 0, dxScl: number = 0, dyScl: number = 0, dzScl: number = 0, " .. ease .. ") -> driver: KIVOEaseDriver",
			"adds to location, rotation and scale together over length seconds (the ease driver; at once when length is 0)" },
		moveLoc = move("location"),
		movePiv = move("pivot"),
		moveRot = move("rotation (degrees)"),
		moveScl = move("scale"),
		seek = { "(x: number = 0, y: number = 0, z: number = 0, xRot: number = 0, yRot: number = 0, zRot: number = 0, xScl: number = 1, yScl: number = 1, zScl: number = 1, " .. ease .. ") -> driver: KIVOEaseDriver",
			"moves location, rotation and scale together to their goals over length seconds (the ease driver; at once when length is 0)" },
		seekLoc = seek("location", "0"),
		seekPiv = seek("pivot", "0"),
		seekRot = seek("rotation (degrees)", "0"),
		seekScl = seek("scale", "1"),
		setLoc = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", "the location, relative to the parent (world units for a prop without one)" },
		setParent = { "(parent: object = nil) -> nothing", "the transform (or any node with a matrix) this one is placed in; nil takes the parent away" },
		setPiv = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", "the pivot: the model point placed at the location, about which it turns and scales" },
		setRot = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", "the rotation about each axis, in degrees" },
		setScl = { "(x: number = 0, y: number = x, z: number = 1) -> nothing", "the scale; y follows x when left out" },
		setShearByX = { "(yx: number = 0, zx: number = 0) -> nothing", "shears y and z by x (shows at the next update something else schedules)" },
		setShearByY = { "(xy: number = 0, zy: number = 0) -> nothing", "shears x and z by y (shows at the next update something else schedules)" },
		setShearByZ = { "(xz: number = 0, yz: number = 0) -> nothing", "shears x and y by z (shows at the next update something else schedules)" },
		worldToModel = { "(x: number = 0, y: number = 0, z: number = 0) -> x: number, y: number, z: number", "a world point in the transform's model space (as of the last update)" },
	}),
	values = {
		{ "Attributes (for `getAttr`, `setAttr`, `seekAttr`, `moveAttr`, links)", "ATTR_X_LOC", "ATTR_Y_LOC", "ATTR_Z_LOC",
			"ATTR_X_ROT", "ATTR_Y_ROT", "ATTR_Z_ROT", "ATTR_X_SCL", "ATTR_Y_SCL", "ATTR_Z_SCL", "ATTR_X_PIV", "ATTR_Y_PIV", "ATTR_Z_PIV" },
		{ "World attributes (read only: the values of the last update)", "ATTR_WORLD_X_LOC", "ATTR_WORLD_Y_LOC", "ATTR_WORLD_Z_LOC",
			"ATTR_WORLD_Z_ROT", "ATTR_WORLD_X_SCL", "ATTR_WORLD_Y_SCL", "ATTR_WORLD_Z_SCL" },
		{ "Links (for `setAttrLink` between transforms)", { "INHERIT_TRANSFORM", "the whole parent matrix: what `setParent` sets" },
			{ "INHERIT_LOC", "the parent's location only" }, { "TRANSFORM_TRAIT", "the source's matrix" },
			{ "ATTR_TRANSLATE", "the location as a vector" }, { "ATTR_ROTATE_QUAT", "the rotation as a quaternion" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
