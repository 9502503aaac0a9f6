local include = ...

return {
	about = "Sends deck item numbers to other items (mirrored or hidden) before a deck draws them; its entries are node attributes.",
	notes = {
		"`setRemap(item)` without a value maps the item to item - 1, not to itself. Entry values are whole deck indices: add `KIVOGridSpace.TILE_X_FLIP` (or another flag) to mirror or hide, and a flag on the drawn index toggles the entry's flag. Attribute n is item n's entry, so links, curves and `seekAttr(n, ...)` can drive the table.",
	},
	functions = include("node", {
		reserve = { "(count: number = 0) -> nothing", "makes count entries (dropping the old ones), each mapping its item to itself" },
		setBase = { "(base: number = 0) -> nothing", "items 1 to base pass unchanged; only items above it are remapped" },
		setRemap = { "(item: number, value: number = item - 1) -> nothing", "item (1-based) draws as value, a deck index with any flags; an item past the reserved count is ignored" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
