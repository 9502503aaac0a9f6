return {
	about = "A transform a layer looks through: view and billboard matrices from its placement, projection from its settings and the viewport.",
	notes = {
		"a new camera has a perspective projection (60 degrees, near plane 1, far plane 10000) looking down its -z axis: to see the z = 0 plane place it at a positive z, e.g. `camera:setLoc(0, 0, camera:getFocalLength(width))`, or call `setOrtho(true)`.",
	},
	functions = {
		getFarPlane = { "() -> far: number", "the distance of the far clipping plane (default 10000)" },
		getFieldOfView = { "() -> degrees: number", "the field of view in degrees (default 60)" },
		getFocalLength = { "(width: number) -> distance: number", "how far from the camera a plane width world units wide fills the field of view" },
		getHeading = { "() -> x: number, y: number, z: number", "the direction the camera looks in world space (unit length), as of its last update" },
		getNearPlane = { "() -> near: number", "the distance of the near clipping plane (default 1)" },
		setFarPlane = { "(far: number = 10000) -> nothing", "the distance of the far clipping plane" },
		setFieldOfView = { "(degrees: number = 60) -> nothing", "the field of view in degrees, spanning the mean of the viewport's width and height" },
		setNearPlane = { "(near: number = 1) -> nothing", "the distance of the near clipping plane" },
		setOrtho = { "(ortho: boolean = true) -> nothing", "an orthographic projection (true) or a perspective one (false, the default)" },
	},
}
