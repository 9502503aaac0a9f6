#ifndef LEG_BUFFERS_SCRIPT_H
#define LEG_BUFFERS_SCRIPT_H

// Script lines that make the generator's two buffers as globals: `flat` with
// the 28-byte format (position, normal, colour), `smooth` with the 24-byte one.
inline const char* LegBuffersScript() {
	return "local function format(withColor)\n"
		   "  local f = KIVOVertexFormat.new()\n"
		   "  f:declareCoord(1, KIVOVertexFormat.GL_FLOAT, 3)\n"
		   "  f:declareNormal(2, KIVOVertexFormat.GL_FLOAT)\n"
		   "  if withColor then f:declareColor(3, KIVOVertexFormat.GL_UNSIGNED_BYTE) end\n"
		   "  return f\n"
		   "end\n"
		   "flat, smooth = KIVOVertexBuffer.new(), KIVOVertexBuffer.new()\n"
		   "flat:setFormat(format(true))\n"
		   "smooth:setFormat(format(false))\n";
}

#endif
