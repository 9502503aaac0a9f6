return {
	about = "A transform tied to a source transform and a pair of layers, updated whenever any of them changes.",
	notes = {
		"the bridge does not yet carry the source's place from one layer to the other: its world matrices stay as made, whatever `init` ties it to and wherever it is moved.",
	},
	functions = {
		init = { "(source: KIVOTransform, sourceLayer: KIVOLayer, destLayer: KIVOLayer) -> nothing", "ties the bridge to a transform (a prop, camera, ...) shown in sourceLayer and to destLayer; with any of the three missing or of the wrong class nothing changes" },
	},
}
