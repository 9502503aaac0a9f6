/*
 * Keeps an indexed set of pinned transforms and hands out their world matrices by index.
 * ReserveTransforms makes the slots after dropping the old set, SetTransform fills or clears one,
 * and the destructor lets go of whatever is left. Scripts reach the same operations with indices
 * counted from 1, where the C++ side counts from 0.
 */
#include "kivo-sim/scene/KIVOTransformList.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOTransform.h"

KIVOTransformList::KIVOTransformList() {
	SimpleRTTI<KIVONode>(this);
}

KIVOTransformList::~KIVOTransformList() {
	ReleaseTransforms();
}

KIVOLuaClass* KIVOTransformList::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTransformList>::Get();
}

void KIVOTransformList::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTransformList>::Get()->FinishRegistration();
}

void KIVOTransformList::ReleaseTransforms() {
	// the array is emptied first: an unpin may run scripts that read the list
	QXLeanArray<KIVOTransform*> dropped;
	dropped.Swap(mTransforms);
	for (uint32_t i = 0; i < dropped.Size(); ++i) UnpinObject(dropped[i]);
}

KIVOTransform* KIVOTransformList::GetTransform(uint32_t index) const {
	return index < mTransforms.Size() ? mTransforms[index] : nullptr;
}

const QXMetaAffine3D<float>* KIVOTransformList::GetMatrix(uint32_t index) const {
	const KIVOTransform* transform = GetTransform(index);
	// The pointer leads into the transform itself, so it shows later updates, and it is the slot's
	// pin that keeps it valid.
	return transform ? &transform->GetLocalToWorld() : nullptr;
}

void KIVOTransformList::ReserveTransforms(uint32_t count, bool makeTransforms) {
	// Checked before anything is released, so a refused count leaves the old slots as they were.
	if (count > kMaxSlots) {
		KIVOLogPrintf("%s: cannot reserve %u slots\n", TypeName(), count);
		return;
	}
	// The pins have to go while the old pointers are still known. If Init then fails, the old
	// slots are already gone.
	ReleaseTransforms();
	if (!mTransforms.Init(count)) return;
	// SetTransform compares with and unpins what a slot held, so each slot must start as null.
	mTransforms.Fill(nullptr);
	if (!makeTransforms) return;
	for (uint32_t i = 0; i < count; ++i) MakeHeld<KIVOTransform>([this, i](KIVOTransform* made) { SetTransform(i, made); });
}

void KIVOTransformList::SetTransform(uint32_t index, KIVOTransform* transform) {
	// The bounds test comes first because the second test reads the slot. Setting the same
	// transform again stops here, which keeps it at one pin per slot.
	if (index >= mTransforms.Size() || mTransforms[index] == transform) return;
	KIVOTransform* old = mTransforms[index];
	// The new transform is pinned and stored before the old one is let go, so a script run by the
	// unpin finds the slot already changed.
	PinObject(transform);
	mTransforms[index] = transform;
	UnpinObject(old);
}

void KIVOTransformList::FillClassTable(KIVOLuaState&) {
}

void KIVOTransformList::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getTransform", _getTransform},
		{"reserve", _reserve},
		{"setTransform", _setTransform},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOTransformList::_getTransform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformList* self = KIVOLogMgr::LuaSetup<KIVOTransformList>(state, "UN");
	if (!self) return 0;
	// counted from 1: 0 and negatives wrap past the last slot
	state.Push(static_cast<KIVOLuaObject*>(self->GetTransform(state.ReadValue<uint32_t>(2, 1) - 1)));
	return 1;
}

int KIVOTransformList::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformList* self = KIVOLogMgr::LuaSetup<KIVOTransformList>(state, "U");
	if (!self) return 0;
	self->ReserveTransforms(state.ReadValue<uint32_t>(2, 0), state.ReadValue<bool>(3, false));
	return 0;
}

int KIVOTransformList::_setTransform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformList* self = KIVOLogMgr::LuaSetup<KIVOTransformList>(state, "UN");
	if (!self) return 0;
	// Index 1 is slot 0; an index of 0 wraps to 4294967295, which SetTransform ignores.
	self->SetTransform(state.ReadValue<uint32_t>(2, 1) - 1, state.GetLuaObject<KIVOTransform>(3, true));
	return 0;
}
