/*
 * Draws and measures one quad whatever item number is asked for. The constructor gives mQuad its
 * starting corners and UVs, KIVOSingleQuadMethods registers the script methods for it, and both
 * the bounds and the drawing read that same brush, so the two stay in step. The z scale is not
 * used, since the quad is flat.
 */
#include "kivo-sim/decks/KIVOGfxQuad2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-gfx/qgl.h"

KIVOGfxQuad2D::KIVOGfxQuad2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
	// a unit square about the origin showing the whole texture upright
	mQuad.SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
	mQuad.SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
}

KIVOGfxQuad2D::~KIVOGfxQuad2D() {
}

KIVOLuaClass* KIVOGfxQuad2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGfxQuad2D>::Get();
}

void KIVOGfxQuad2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGfxQuad2D>::Get()->FinishRegistration();
}

void KIVOGfxQuad2D::FillClassTable(KIVOLuaState& state) {
	KIVODeck::FillClassTable(state);
	// Scripts receive the OpenGL filter values themselves, so these numbers need no translation
	// table.
	state.SetField(-1, "FILTER_POINT", static_cast<uint32_t>(QGL_NEAREST));
	state.SetField(-1, "FILTER_BILERP", static_cast<uint32_t>(QGL_LINEAR));
}

void KIVOGfxQuad2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	KIVOSingleQuadMethods<KIVOGfxQuad2D>::Register(state);
}

QXBox KIVOGfxQuad2D::ComputeItemBounds(uint32_t) {
	return FlatBox(mQuad.GetVtxBounds());
}

void KIVOGfxQuad2D::DrawItemAt(uint32_t, float xOff, float yOff, float zOff, float xScale, float yScale, float) {
	KIVOQuadBrush::BeginDeckQuads();
	mQuad.Draw(xOff, yOff, zOff, xScale, yScale);
}
