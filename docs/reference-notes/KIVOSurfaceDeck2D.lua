local include = ...

return {
	about = "Edge lists giving item bounds; draws nothing.",
	functions = include("deck", {
		reserveSurfaceLists = { "(count: number) -> nothing", "makes count surface lists (items), each empty" },
		reserveSurfaces = { "(list: number, count: number) -> nothing", "makes count surfaces in list (1-based; a list past the count is ignored)" },
		setSurface = { "(list: number, surface: number, x0: number, y0: number, x1: number, y1: number) -> nothing", "surface (1-based) of list (1-based) is the edge from (x0, y0) to (x1, y1) in item units; the list's bounds grow to hold it" },
	}),
}
