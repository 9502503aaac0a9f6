/*
 * Keeps one line style for each kind of debug outline, for scripts to change and drawing code to
 * apply. Styles start hidden; setStyle fills one in and shows it, while showStyle only switches it
 * on or off. BindStyle passes a visible style to the graphics device, and its answer tells the
 * caller whether there is anything to draw.
 */
#include "kivo-sim/scene/KIVODebugLines.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-util/maths/QXSaturate.h"

namespace {

// Scripts may pass any number as an id; the ones outside the table (negative
// and NaN among them) name no style.
uint32_t ReadStyleID(KIVOLuaState& state) {
	// Read as a double so that the range is checked before the conversion to an unsigned type,
	// which could turn a bad id into a valid one.
	const double id = state.ReadValue<double>(1, 0);
	// The test is negated because NaN fails both comparisons. The value returned, 7, is one that
	// SetStyle and ShowStyle ignore.
	if (!(id >= 0 && id < KIVODebugLines::TOTAL_STYLES)) return KIVODebugLines::TOTAL_STYLES;
	return QXSaturate<uint32_t>(id);
}

} // namespace

KIVODebugLines::KIVODebugLines() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVODebugLines::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVODebugLines>::Get();
}

void KIVODebugLines::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVODebugLines>::Get()->FinishRegistration();
}

void KIVODebugLines::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "PARTITION_CELLS", static_cast<uint32_t>(PARTITION_CELLS));
	state.SetField(-1, "PARTITION_PADDED_CELLS", static_cast<uint32_t>(PARTITION_PADDED_CELLS));
	state.SetField(-1, "PROP_MODEL_BOUNDS", static_cast<uint32_t>(PROP_MODEL_BOUNDS));
	state.SetField(-1, "PROP_WORLD_BOUNDS", static_cast<uint32_t>(PROP_WORLD_BOUNDS));
	state.SetField(-1, "TEXT_BOX", static_cast<uint32_t>(TEXT_BOX));
	state.SetField(-1, "TEXT_BOX_BASELINES", static_cast<uint32_t>(TEXT_BOX_BASELINES));
	state.SetField(-1, "TEXT_BOX_LAYOUT", static_cast<uint32_t>(TEXT_BOX_LAYOUT));
	const luaL_Reg functions[] = {
		{"setStyle", _setStyle},
		{"showStyle", _showStyle},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

const KIVODebugLineStyle* KIVODebugLines::GetStyle(uint32_t styleID) const {
	return styleID < TOTAL_STYLES ? &mStyles[styleID] : nullptr;
}

bool KIVODebugLines::BindStyle(uint32_t styleID) {
	// This also turns away ids outside the table, so the indexing below stays in range. The pen is
	// left as it was.
	if (!IsStyleVisible(styleID)) return false;
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->SetPenColor32(mStyles[styleID].mColor);
	device->ApplyPenWidth(mStyles[styleID].mWidth);
	return true;
}

bool KIVODebugLines::IsStyleVisible(uint32_t styleID) const {
	const KIVODebugLineStyle* style = GetStyle(styleID);
	return style && style->mVisible;
}

void KIVODebugLines::SetStyle(uint32_t styleID, float width, uint32_t color) {
	if (styleID >= TOTAL_STYLES) return;
	mStyles[styleID].mVisible = true;
	mStyles[styleID].mWidth = width;
	mStyles[styleID].mColor = color;
}

void KIVODebugLines::ShowStyle(uint32_t styleID, bool visible) {
	if (styleID >= TOTAL_STYLES) return;
	// Width and colour survive hiding, so a style comes back looking as before.
	mStyles[styleID].mVisible = visible;
}

int KIVODebugLines::_setStyle(lua_State* L) {
	KIVOLuaState state(L);
	// Only the id is required; the width defaults to 1 and the colour to opaque white.
	if (!state.MatchSignature(1, "N", true)) return 0;
	Get()->SetStyle(ReadStyleID(state), state.ReadValue<float>(2, 1.0f), state.ReadColor32(3, 1.0f, 1.0f, 1.0f, 1.0f));
	return 0;
}

int KIVODebugLines::_showStyle(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "N", true)) return 0;
	Get()->ShowStyle(ReadStyleID(state), state.ReadValue<bool>(2, true));
	return 0;
}
