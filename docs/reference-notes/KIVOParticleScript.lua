local rab = "(r: number = nil, a: number = 0, b: number = 0) -> nothing"
local ra = "(r: number = nil, a: number = 0) -> nothing"
local rabc = "(r: number = nil, a: number = 0, b: number = 0, c: number = 0) -> nothing"
local rabMode = "(r: number = nil, a: number = 0, b: number = 0, mode: number = KIVOEaseType.EASE_IN) -> nothing"
local pairAB = "(r1: number = nil, r2: number = nil, a: number = 0, b: number = 0) -> nothing"

return {
	about = "A particle program, built one instruction per call, that a state runs on each particle: once as it enters (init script) or every step (render script), where it makes the particle's sprites.",
	notes = {
		"every operand is a packed number: a register constant (`PARTICLE_X`, `SPRITE_RED`, ...), `packReg(n)` for user register n, or `packConst(v)` for a value. A plain number is not its own value: `script:set(S.SPRITE_ROT, 45)` sets 0; write `S.packConst(45)`. A destination that is not a register is dropped silently.",
		"the script is compiled when it is first given to a state (`setInitScript`, `setRenderScript`): instructions added afterwards never run. A render script draws nothing until it calls `sprite()`; each `sprite()` finishes the sprite before it, and the last one is pushed when the script ends.",
		"`sin`, `cos` and `tan` take radians; `angleVec`, `vecAngle` and `SPRITE_ROT` work in degrees. Time is the particle's age in its state as a fraction of its term (0 to 1), not seconds.",
	},
	functions = {
		add = { rab, "appends r = a + b" },
		angleVec = { "(r1: number = nil, r2: number = nil, a: number = 0) -> nothing", "appends r1, r2 = the cosine and sine of a degrees (the unit vector at that angle)" },
		cos = { ra, "appends r = cos(a), a in radians" },
		cycle = { rabc, "appends r = a bounced back and forth between b and c (up from b to c, then down again, and so on)" },
		div = { rab, "appends r = a / b" },
		ease = { rabMode, "appends r = the ease from a to b (a KIVOEaseType curve) at the particle's time" },
		easeDelta = { rabMode, "appends r = r + how far the ease from a to b moved during this step (0 in an init script): eases a register while forces also move it" },
		mul = { rab, "appends r = a x b" },
		norm = { pairAB, "appends r1, r2 = (a, b) scaled to length 1 (both 0 for a zero vector)" },
		packConst = { "(value: number = 0) -> operand: number", "the operand that stands for the value (as a 32-bit float)" },
		packReg = { "(n: number = 0) -> operand: number", "the operand for user register n: 1 is the first register after x, y, dx, dy (register 4); reserve them with the system's `reserveParticles`" },
		rand = { rab, "appends r = a random value between a and b" },
		randVec = { pairAB, "appends r1, r2 = a vector in a random direction with a random length between a and b" },
		set = { ra, "appends r = a" },
		sin = { ra, "appends r = sin(a), a in radians" },
		sprite = { "() -> nothing", "appends: finish the sprite being made (if any) and start a new one at the particle's place, with the sprite registers at their start values" },
		sub = { rab, "appends r = a - b" },
		tan = { ra, "appends r = tan(a), a in radians" },
		time = { "(r: number = nil) -> nothing", "appends r = the particle's time: its age in the state as a fraction of its term (0 to 1)" },
		vecAngle = { rab, "appends r = the angle in degrees of the vector whose y is a and x is b (atan2(a, b): y first)" },
		wrap = { rabc, "appends r = a wrapped into the range from b (included) to c (excluded)" },
	},
	values = {
		{ "Particle registers (operands)", { "PARTICLE_X", "x location" }, { "PARTICLE_Y", "y location" },
			{ "PARTICLE_DX", "x velocity in units per second" }, { "PARTICLE_DY", "y velocity in units per second" } },
		{ "Sprite registers (operands; `sprite()` sets them to the start value given)", { "SPRITE_X_LOC", "x; the particle's x" }, { "SPRITE_Y_LOC", "y; the particle's y" },
			{ "SPRITE_ROT", "rotation in degrees; 0" }, { "SPRITE_X_SCL", "x scale; 1" }, { "SPRITE_Y_SCL", "y scale; 1" },
			{ "SPRITE_RED", "red; 1" }, { "SPRITE_GREEN", "green; 1" }, { "SPRITE_BLUE", "blue; 1" },
			{ "SPRITE_OPACITY", "multiplies colour and alpha; 1" }, { "SPRITE_GLOW", "lowers alpha without dimming the colour, for additive glow; 0" },
			{ "SPRITE_IDX", "deck index (1-based); 1" } },
	},
}
