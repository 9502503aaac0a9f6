#ifndef KIVO_ANIM_CURVE_H
#define KIVO_ANIM_CURVE_H

#include "kivo-sim/anim/KIVOAnimCurveSampled.h"

// The scalar curve: one float per key. Timers raise their key-frame events
// from its keys, and it draws itself as a debug line.
class KIVOAnimCurve : public KIVOAnimCurveSampled<float> {
public:
	KIVOAnimCurve();
	~KIVOAnimCurve() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAnimCurve"; }
	void DrawCurve(uint32_t resolution) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	void SetSample(uint32_t index, float value) { StoreSample(index, value); }

	static void RegisterLuaType();

private:
	static int _getValueAtTime(lua_State* L);
	static int _setKey(lua_State* L);
};

#endif
