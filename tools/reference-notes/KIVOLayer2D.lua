local TODO

return {
	about = "The layer of 2D scenes: window and world positions as x and y.",
	functions = {
		-- was wndToWorld: a window position (pixels, y down) in world units
	},
}
