/*
 * Gives scripts a random source. Both script functions fetch the KIVOMath singleton and work on
 * its one generator state, so a reseed from one script changes the numbers that later draws give
 * to the others.
 */
#include "kivo-util/KIVOMath.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/maths/QXSfmt.h"
#include "qx-vfs/qx_functions.h"

#include <ctime>

KIVOMath::KIVOMath() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
	mSFMT = static_cast<QXSfmtState*>(qx_calloc(1, sizeof(QXSfmtState)));
	QX_ASSERT(mSFMT);
	Seed(static_cast<uint32_t>(time(nullptr)));
}

KIVOMath::~KIVOMath() {
	qx_free(mSFMT);
}

KIVOLuaClass* KIVOMath::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOMath>::Get();
}

void KIVOMath::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOMath>::Get()->FinishRegistration();
}

void KIVOMath::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"randSFMT", _randSFMT},
		{"seedSFMT", _seedSFMT},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOMath::Seed(uint32_t seed) {
	sfmt_seed(mSFMT, seed);
}

uint32_t KIVOMath::NextU32() {
	return sfmt_next_u32(mSFMT);
}

double KIVOMath::NextUnit() {
	return U32ToUnit(NextU32());
}

// No number gives the range from 0 to 1, one number gives 0 up to it, and two give the first up to
// the second. With 10 and 20, upper is first 10, then moves to lower as 20 is read, and a draw of
// 0.5 returns 15. The upper bound is scaled by a draw below 1.
int KIVOMath::_randSFMT(lua_State* L) {
	KIVOLuaState state(L);
	double lower = 0.0;
	double upper = 1.0;
	if (state.HasNumberAt(1)) {
		upper = state.ReadValue<double>(1, upper);
		if (state.HasNumberAt(2)) {
			lower = upper;
			upper = state.ReadValue<double>(2, upper);
		}
	}
	const double r = KIVOMath::Get()->NextUnit();
	state.Push(lower + r * (upper - lower));
	return 1;
}

int KIVOMath::_seedSFMT(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMath::Get()->Seed(state.ReadValue<uint32_t>(1, 0));
	return 0;
}
