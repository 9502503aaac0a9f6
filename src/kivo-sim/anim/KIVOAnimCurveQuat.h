#ifndef KIVO_ANIM_CURVE_QUAT_H
#define KIVO_ANIM_CURVE_QUAT_H

#include "kivo-sim/anim/KIVOAnimCurveSampled.h"

// A curve of rotations: keys are given and read back as three angles in
// degrees and kept as quaternions, so the way between keys is an arc.
class KIVOAnimCurveQuat : public KIVOAnimCurveSampled<QXQuaternion> {
public:
	KIVOAnimCurveQuat();
	~KIVOAnimCurveQuat() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAnimCurveQuat"; }
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Angles in degrees: about y, then z, then x.
	void SetSample(uint32_t index, float angle1, float angle2, float angle3);

	static void RegisterLuaType();

private:
	static int _getValueAtTime(lua_State* L);
	static int _setKey(lua_State* L);
};

#endif
