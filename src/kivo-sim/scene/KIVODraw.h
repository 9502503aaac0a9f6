/*
 * Declares the shape drawing shared by native overlays and Lua scripts. The public functions are
 * static and take plain coordinates, while the private ones with a leading underscore have the
 * signature Lua calls and unpack the stack for them. Drawing state lives in the device and not in
 * this class, so a caller sets it up with BindDrawState first.
 */
#ifndef KIVO_DRAW_H
#define KIVO_DRAW_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXMetaRect.h"

#include <cstdint>

class KIVOAnimCurveBase;
class KIVOGfxState;

// Shapes written straight into the device's vertex stream with its current
// state, pen and transforms: what debug overlays draw with, and what scripts
// call while a frame is drawn.
class KIVODraw : public KIVOGlobalClass<KIVODraw, KIVOLuaObject> {
public:
	KIVODraw();
	~KIVODraw() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODraw"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// No texture, the line shader and position-and-colour vertices.
	static void BindDrawState();

	static void DrawAnimCurve(KIVOAnimCurveBase& curve, uint32_t resolution);
	static void DrawBoxOutline(const QXBox& box);
	static void DrawEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps);
	static void FillEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps);
	static void DrawLine(float x0, float y0, float z0, float x1, float y1, float z1);
	// Draws in the plane z = 0.
	static void DrawLine(float x0, float y0, float x1, float y1) { DrawLine(x0, y0, 0, x1, y1, 0); }
	static void DrawRay(float x, float y, float dx, float dy);
	static void DrawRect(float x0, float y0, float x1, float y1);
	static void DrawRect(const QXMetaRect<float>& rect) { DrawRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax); }
	static void FillRect(float x0, float y0, float x1, float y1);
	// A null texture draws nothing. Otherwise blending is off and the line state is bound on
	// return.
	static void DrawTexture(float x0, float y0, float x1, float y1, KIVOGfxState* texture);
	// Reads x and y pairs from the stack, starting at argument 1.
	static void DrawPointsFromArgs(KIVOLuaState& state, uint32_t primitiveType);
	// Expects the table at argument 1 and reads its values as alternating x and y.
	static void DrawPointsFromTable(KIVOLuaState& state, uint32_t primitiveType);

private:
	// The primitive type decides between outline and fill; the vertices are the same.
	static void WriteEllipse(uint32_t primitiveType, float x, float y, float xRadius, float yRadius, uint32_t steps);
	static void DrawPoints(lua_State* L, uint32_t primitiveType);

	// The functions below return 0, as they leave no results for the script.
	static int _drawAnimCurve(lua_State* L);
	static int _drawBoxOutline(lua_State* L);
	static int _drawCircle(lua_State* L);
	static int _drawEllipse(lua_State* L);
	static int _drawLine(lua_State* L);
	static int _drawLine3(lua_State* L);
	static int _drawPoints(lua_State* L);
	static int _drawRay(lua_State* L);
	static int _drawRect(lua_State* L);
	static int _drawText(lua_State* L);
	static int _drawTexture(lua_State* L);
	static int _fillCircle(lua_State* L);
	static int _fillEllipse(lua_State* L);
	static int _fillFan(lua_State* L);
	static int _fillRect(lua_State* L);
};

#endif
