local include = ...

return {
	about = "The orthographic camera of 2D layers, placed by x and y.",
	functions = include("transform2d", {
		setFarPlane = { "(far: number = -1) -> nothing", "the far clipping plane" },
		setNearPlane = { "(near: number = 1) -> nothing", "the near clipping plane" },
	}),
}
