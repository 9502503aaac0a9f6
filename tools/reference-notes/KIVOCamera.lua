local TODO

return {
	about = "A transform a layer looks through: view and billboard matrices from its placement, projection from its settings and the viewport.",
	functions = {
		getFarPlane = { "() -> nothing", TODO },
		getFieldOfView = { "() -> nothing", TODO },
		getFocalLength = { "(a1: number) -> r1: ?", TODO },
		getHeading = { "() -> nothing", TODO },
		getNearPlane = { "() -> nothing", TODO },
		setFarPlane = { "() -> nothing", TODO },
		setFieldOfView = { "() -> nothing", TODO },
		setNearPlane = { "() -> nothing", TODO },
		setOrtho = { "(a1: boolean = true) -> nothing", TODO },
	},
}
