#include "kivo-sim/decks/KIVODeckRemapper.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/maths/QXFloat.h"

KIVODeckRemapper::KIVODeckRemapper() {
	SimpleRTTI<KIVONode>(this);
}

KIVODeckRemapper::~KIVODeckRemapper() {
	mRemap.Clear();
}

KIVOLuaClass* KIVODeckRemapper::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVODeckRemapper>::Get();
}

void KIVODeckRemapper::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVODeckRemapper>::Get()->FinishRegistration();
}

uint32_t KIVODeckRemapper::Remap(uint32_t index) const {
	// unsigned: index 0 names no entry and passes through
	const uint32_t entry = (index & KIVODeck::INDEX_ITEM_MASK) - 1;
	if (entry < mBase || entry >= mRemap.Size()) return index;
	// the caller's flips toggle the entry's, its hide adds to the entry's
	return (mRemap.Elem(entry) ^ (index & KIVODeck::INDEX_FLIP_MASK)) | (index & KIVODeck::INDEX_HIDE);
}

bool KIVODeckRemapper::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	// links store their ids with the read and write flags
	const uint32_t entry = (attrID & ATTR_ID_MASK) - 1;
	if (entry < mBase || entry >= mRemap.Size()) return false;
	uint32_t& value = mRemap.Elem(entry);
	const float result = attrOp.Apply<float>(static_cast<float>(value), op, ATTR_READ_WRITE);
	// Only changes are written back: a float holds 24 bits, so storing what a
	// read gave would drop the item number of an entry with flags.
	if (op == KIVOAttrOp::OP_SET || op == KIVOAttrOp::OP_ADD) value = QXFloat::ToIndex(result);
	return true;
}

void KIVODeckRemapper::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
}

void KIVODeckRemapper::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserve", _reserve},
		{"setBase", _setBase},
		{"setRemap", _setRemap},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVODeckRemapper::Reserve(uint32_t count) {
	mRemap.Clear();
	if (count > kMaxEntries || !mRemap.Init(count)) {
		KIVOLogPrintf("%s: cannot reserve %u entries\n", TypeName(), count);
		return false;
	}
	for (uint32_t i = 0; i < count; ++i) mRemap.Elem(i) = i + 1;
	return true;
}

void KIVODeckRemapper::SetRemap(uint32_t item, uint32_t value) {
	const uint32_t entry = item - 1;
	if (entry < mRemap.Size()) mRemap.Elem(entry) = value;
}

int KIVODeckRemapper::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeckRemapper* self = KIVOLogMgr::LuaSetup<KIVODeckRemapper>(state, "U");
	if (!self) return 0;
	self->Reserve(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVODeckRemapper::_setBase(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeckRemapper* self = KIVOLogMgr::LuaSetup<KIVODeckRemapper>(state, "U");
	if (!self) return 0;
	self->SetBase(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVODeckRemapper::_setRemap(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeckRemapper* self = KIVOLogMgr::LuaSetup<KIVODeckRemapper>(state, "UN");
	if (!self) return 0;
	const uint32_t item = state.ReadValue<uint32_t>(2, 0);
	// without a value the entry takes the number below the item's own
	self->SetRemap(item, state.ReadValue<uint32_t>(3, item - 1));
	return 0;
}
