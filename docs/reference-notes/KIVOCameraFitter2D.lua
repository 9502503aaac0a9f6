local include = ...

return {
	about = "Moves and zooms a 2D camera so its anchors stay in view, as an action.",
	notes = {
		"the fitter needs a camera, a viewport and `start()`; then at each step it works out the fit (the place and scale that show every anchor), keeps it inside the bounds if set, and moves the camera part of the way there (see `setDamper`). Scales are the camera's scale: 2 shows twice as much.",
		"the fitting modes are fields of each fitter, not of the class: `fitter.FITTING_MODE_APPLY_ANCHORS` (fit to the anchors), `FITTING_MODE_APPLY_BOUNDS` (keep the view inside the bounds), `FITTING_MODE_DEFAULT` (on at first: the anchors and both seek flags), `FITTING_MODE_MASK` (every flag); `FITTING_MODE_SEEK_LOC` and `FITTING_MODE_SEEK_SCALE` change nothing, the camera always seeks both.",
	},
	functions = include("node", {
		clearAnchors = { "() -> nothing", "lets go of every anchor, and of the camera and the viewport too" },
		clearFitMode = { "(mode: number = fitter.FITTING_MODE_MASK) -> nothing", "turns the given FITTING_MODE_ flags off (default: all)" },
		getFitDistance = { "() -> distance: number", "how far the camera is from its target, location and scale taken together (0 without a camera)" },
		getFitLoc = { "() -> x: number, y: number", "the centre of the fit, in world units" },
		getFitMode = { "() -> mode: number", "the FITTING_MODE_ flags that are on" },
		getFitScale = { "() -> scale: number", "the camera scale of the fit" },
		getTargetLoc = { "() -> x: number, y: number", "where the camera is headed: the fit kept inside the bounds" },
		getTargetScale = { "() -> scale: number", "the scale the camera is headed for" },
		insertAnchor = { "(anchor: KIVOCameraAnchor2D) -> nothing", "adds the anchor to those kept in view (once)" },
		removeAnchor = { "(anchor: KIVOCameraAnchor2D) -> nothing", "takes the anchor away" },
		setBounds = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", "keeps what the camera shows inside the rectangle (world units) and turns FITTING_MODE_APPLY_BOUNDS on; without four numbers it turns that flag off" },
		setCamera = { "(camera: KIVOTransform = nil) -> nothing", "the transform the fitter moves and scales (usually the layer's camera)" },
		setDamper = { "(damper: number = 0) -> nothing", "the share of the remaining way the camera does not cover each step, 0 to 1 (0: it jumps to the target; 0.9: it eases in slowly)" },
		setFitLoc = { "(x: number = 0, y: number = 0, snap: boolean = false) -> nothing", "fits to this place instead of the anchors (turns FITTING_MODE_APPLY_ANCHORS off); snap moves the camera there at once" },
		setFitMode = { "(mode: number = fitter.FITTING_MODE_DEFAULT) -> nothing", "turns the given FITTING_MODE_ flags on (the others stay as they are)" },
		setFitScale = { "(scale: number = 1, snap: boolean = false) -> nothing", "fits to this camera scale instead of the anchors (turns FITTING_MODE_APPLY_ANCHORS off); snap scales the camera at once" },
		setMin = { "(size: number = 0) -> nothing", "the smallest width and height of the anchors' rectangle, in world units, so the camera does not zoom in further" },
		setViewport = { "(viewport: KIVOViewport = nil) -> nothing", "the viewport whose size the fit is measured against" },
		snapToTarget = { "(transform: KIVOTransform = nil) -> nothing", "puts the transform (nil: the camera) at the target place and scale at once" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the fitter" } },
	},
}
