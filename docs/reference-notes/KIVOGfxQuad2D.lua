local include = ...

return {
	about = "One textured quad: every item draws it.",
	functions = include("deck", {
	}),
	values = {
		{ "Texture filters (for a texture's `setFilter`)", { "FILTER_POINT", "nearest texel" }, { "FILTER_BILERP", "linear between texels" } },
	},
}
