return {
	about = "A force on the particles of the states it is added to (`pushForce`): a transform whose place and rotation the shapes work from.",
	notes = {
		"a new force is a linear one of strength 0 and type GRAVITY: it does nothing until one of the `init` functions gives it a shape.",
	},
	functions = {
		initAttractor = { "(radius: number, pull: number) -> nothing", "pulls particles within radius toward the force's place, by pull x (1 - distance / radius)^2: full strength at the centre, none at the radius; a negative pull pushes away" },
		initBasin = { "(radius: number, pull: number) -> nothing", "pulls particles toward the force's place by pull x (distance / radius)^2, growing without limit with the distance; a radius of 0: no pull" },
		initLinear = { "(x: number, y: number) -> nothing", "a constant push along (x, y), turned with the force's rotation" },
		initRadial = { "(magnitude: number) -> nothing", "a constant pull of magnitude toward the force's place, whatever the distance; negative pushes away" },
		setType = { "(type: number) -> nothing", "how the push acts on a particle (FORCE, GRAVITY or OFFSET)" },
	},
	values = {
		{ "Types (for `setType`)", { "FORCE", "an acceleration divided by the particle's mass (units per second squared for a mass of 1); a mass of 0 takes none" },
			{ "GRAVITY", "an acceleration whatever the mass (the default)" },
			{ "OFFSET", "a velocity added for the step only: it moves the particle without changing its dx, dy" } },
	},
}
