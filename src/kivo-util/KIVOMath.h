#ifndef KIVO_MATH_H
#define KIVO_MATH_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

struct QXSfmtState;

// The context's own random-number source for scripts: SFMT-19937, seeded
// with the calendar time when the context is made.
class KIVOMath : public KIVOGlobalClass<KIVOMath, KIVOLuaObject> {
public:
	KIVOMath();
	~KIVOMath() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOMath"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Seed(uint32_t seed);
	uint32_t NextU32();
	// in [0, 1 - 2^-32], steps of 2^-32
	double NextUnit();
	// Exactly 2^-32: the nearby 1 / (2^32 - 1) would turn the largest output
	// into 1.0, outside the range.
	static double U32ToUnit(uint32_t value) { return value * (1.0 / 4294967296.0); }

private:
	static int _randSFMT(lua_State* L);
	static int _seedSFMT(lua_State* L);

	QXSfmtState* mSFMT;
};

#endif
