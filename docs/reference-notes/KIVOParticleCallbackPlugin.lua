return {
	about = "A particle plugin whose hooks are host functions: the host publishes its presets as fields of a global table, and scripts hand one to a particle state with `setPlugin`.",
	functions = {
		getSize = { "() -> size: number", "how many user registers the plugin reads and writes per particle (from register 4 on); reserve at least that many with the system's `reserveParticles`" },
	},
}
