return {
	functions = {
		getClass = { "() -> class: table", "the object's class table" },
		getClassName = { "() -> name: string", "the name of the object's class" },
		getRefTable = { "() -> refs: table", "the table of objects and values this object keeps alive; a script may add its own" },
		pin = { "(other: object) -> nothing", "keeps another object alive as long as this one (counted: pin twice, unpin twice)" },
		setFinalizer = { "(finalizer: function|string = nil) -> nothing", "a function called with no arguments when the object is collected (the object is not passed), or a string printed then; nil takes it away" },
		setInterface = { "(interface: table = nil) -> nothing", "replaces the object's method table; nil takes its methods away" },
		setMembers = { "(members: table) -> nothing", "the table that holds the object's own fields (not for singletons)" },
		unpin = { "(other: object) -> nothing", "lets go of one pin of another object" },
	},
}
