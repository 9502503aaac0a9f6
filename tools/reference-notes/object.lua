local TODO

return {
	functions = {
		getClass = { "() -> r1: ?", TODO },
		getClassName = { "() -> r1: ?", TODO },
		getRefTable = { "() -> r1: ?", TODO },
		pin = { "(a1: userdata) -> nothing", TODO },
		setFinalizer = { "() -> nothing", TODO },
		setInterface = { "() -> nothing", TODO },
		setMembers = { "() -> nothing", TODO },
		unpin = { "(a1: userdata) -> nothing", TODO },
		-- was getClass: the object's class table
		-- was getClassName: the name of the object's class
		-- was getRefTable: the table of objects this object keeps alive
		-- was pin: keeps another object alive as long as this one
		-- was setFinalizer: a function called when the object is collected
		-- was setInterface: replaces the object's method table
		-- was setMembers: the table that holds the object's own fields
		-- was unpin: lets a pinned object go
	},
}
