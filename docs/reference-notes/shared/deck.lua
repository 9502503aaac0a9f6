-- What every deck has (shader, texture, bounds deck), and the quad methods of
-- the decks that draw every item on one quad (KIVOGfxQuad2D, KIVOTileDeck2D);
-- the decks with numbered quads give their own forms.
local corners = "x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number"
local uvCorners = "u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number"

return {
	setBoundsDeck = { "(boundsDeck: KIVOBoundsDeck = nil) -> nothing", "item bounds (for culling, sorting and picking) come from this bounds deck instead of the drawn geometry; nil: the deck's own again" },
	setQuad = { "(" .. corners .. ") -> nothing", "the quad's four corners in item units, in the order left-top, right-top, right-bottom, left-bottom (y up)" },
	setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the quad as a rectangle in item units (the default is -0.5, -0.5 to 0.5, 0.5)" },
	setShader = { "(shader: KIVOShader) -> nothing", "the shader the deck draws with (unless the prop has its own); the argument is required, so it cannot be cleared with nil" },
	setTexture = { "(texture: KIVOTexture|KIVOMultiTexture|string|KIVOImage|KIVODataBuffer = nil, transform: number = KIVOImage.TRUECOLOR + KIVOImage.PREMULTIPLY_ALPHA, debugName: string = nil) -> texture: KIVOTexture", "the texture the deck draws with (unless the prop has its own); a file name, image or buffer is loaded into a new texture (with the image transform flags); returns the texture, nothing (and clears it) when none could be made" },
	setUVQuad = { "(" .. uvCorners .. ") -> nothing", "the texture coordinates of the quad's four corners, in the corner order of `setQuad`" },
	setUVRect = { "(uMin: number, vMin: number, uMax: number, vMax: number) -> nothing", "the texture region as a rectangle; v runs down the texture, so the default is 0, 1, 1, 0 (the whole texture, upright)" },
	transform = { "(transform: KIVOTransform) -> nothing", "moves the corners through the transform's current local-to-world matrix (updated now), for good" },
	transformUV = { "(transform: KIVOTransform) -> nothing", "moves the texture coordinates through the transform's current local-to-world matrix, for good" },
}
