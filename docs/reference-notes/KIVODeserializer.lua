return {
	about = "Rebuilds what a serializer wrote, turning the file's ids back into objects; the written chunk calls it, scripts rarely do.",
	functions = {
		initObject = { "(object: object, members: any, init: table) -> nothing", "gives a re-made object its member table (when a table) and lets its class restore its state from the init table" },
		registerObjectID = { "(object: object, id: any = nil) -> object: object", "records the object under the id the file gave it (a hexadecimal numeral or a light userdata) and returns it" },
	},
}
