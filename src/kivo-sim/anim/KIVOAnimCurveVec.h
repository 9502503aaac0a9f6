/*
 * Declares the vector curve, which takes its storage and evaluation from KIVOAnimCurveSampled and
 * adds the Lua methods.
 */
#ifndef KIVO_ANIM_CURVE_VEC_H
#define KIVO_ANIM_CURVE_VEC_H

#include "kivo-sim/anim/KIVOAnimCurveSampled.h"

// A curve of three-component vectors, each component eased like a scalar curve.
class KIVOAnimCurveVec : public KIVOAnimCurveSampled<QXMetaVec3D<float> > {
public:
	KIVOAnimCurveVec();
	~KIVOAnimCurveVec() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAnimCurveVec"; }
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Changes only the sample, not the key's time or ease; an index past the reserved keys is
	// ignored.
	void SetSample(uint32_t index, const QXMetaVec3D<float>& value) { StoreSample(index, value); }

	static void RegisterLuaType();

private:
	static int _getValueAtTime(lua_State* L);
	static int _setKey(lua_State* L);
};

#endif
