-- The peer's side of the sprite pair: its window as large as the engine's
-- frame, vsync off, nothing loaded that the pair does not use.
function love.conf(t)
	t.window.width = tonumber(os.getenv("SPRITES_WIDTH")) or 800
	t.window.height = tonumber(os.getenv("SPRITES_HEIGHT")) or 600
	t.window.vsync = 0
	t.modules.audio = false
	t.modules.sound = false
	t.modules.joystick = false
	t.modules.physics = false
end
