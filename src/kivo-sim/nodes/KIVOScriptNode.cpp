/*
 * Gives a script node its float values and runs its script callback on update. Scripts size the
 * value array with _reserveAttrs and hand over the function with _setCallback. Attribute
 * operations then reach the values through FindAttr, while OnNodeUpdate calls the function with
 * the node as its argument.
 */
#include "kivo-sim/nodes/KIVOScriptNode.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <algorithm>
#include <new>

KIVOScriptNode::KIVOScriptNode() {
	SimpleRTTI<KIVONode>(this);
}

KIVOScriptNode::~KIVOScriptNode() {
	// Only a heap array is freed: the inline one is part of the node.
	if (mAttrValues != mInlineAttrs) delete[] mAttrValues;
	mCallback.Reset();
}

KIVOLuaClass* KIVOScriptNode::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOScriptNode>::Get();
}

void KIVOScriptNode::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOScriptNode>::Get()->FinishRegistration();
}

void KIVOScriptNode::OnNodeUpdate() {
	if (!mCallback) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!mCallback.PushValue(state)) return;
	PushToLua(state);
	state.ProtectedCall(1, 0);
}

bool KIVOScriptNode::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	// The class part of the id is ignored and the base is not asked. With 3 values reserved,
	// 0x50002 names value 2 and 0x50003 is refused.
	float* value = FindAttr(attrID);
	if (!value) return false;
	*value = attrOp.Apply<float>(*value, op, ATTR_READ_WRITE);
	return true;
}

void KIVOScriptNode::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
}

void KIVOScriptNode::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveAttrs", _reserveAttrs},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOScriptNode::ReserveAttrs(uint32_t count) {
	// Values past the addressable ones could never be read; a script asking
	// for billions must not get them.
	if (count > kMaxAttrs) count = kMaxAttrs;
	if (mAttrValues != mInlineAttrs) delete[] mAttrValues;
	// Pointer and count go back to the empty state first, so the early return below leaves
	// FindAttr answering null.
	mAttrValues = mInlineAttrs;
	mAttrCount = 0;
	// a failed allocation leaves no values, as a failed reserve always has
	if (count > kInlineAttrs) {
		// Three values still fit inline; a count of 4 is the first to allocate.
		mAttrValues = new (std::nothrow) float[count];
		if (!mAttrValues) {
			mAttrValues = mInlineAttrs;
			return;
		}
	}
	mAttrCount = count;
	std::fill(mAttrValues, mAttrValues + count, 0.0f);
}

int KIVOScriptNode::_reserveAttrs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptNode* self = KIVOLogMgr::LuaSetup<KIVOScriptNode>(state, "UN");
	if (!self) return 0;
	self->ReserveAttrs(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOScriptNode::_setCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptNode* self = KIVOLogMgr::LuaSetup<KIVOScriptNode>(state, "UF");
	if (!self) return 0;
	self->mCallback.Capture(*self, state, 2);
	return 0;
}
