local include = ...

return {
	about = "The transform of 2D scenes.",
	functions = include("transform2d"),
}
