return {
	about = "The last location fix.",
	functions = {
		getLocation = { "() -> longitude: number, latitude: number, hAccuracy: number, altitude: number, vAccuracy: number, speed: number", "the last fix: longitude and latitude in degrees, the horizontal accuracy, altitude, vertical accuracy and speed as the host gives them (all 0 before any); note the horizontal accuracy comes third" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(longitude, latitude, hAccuracy, altitude, vAccuracy, speed) for each fix; nil: none" },
	},
}
