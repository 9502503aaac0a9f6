#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/maths/QXEase.h"

// The node's Lua methods that make ease drivers: here, with the drivers,
// so that nodes stand below the animation that moves them.

namespace {

// The node and attribute of moveAttr and seekAttr; null, having logged,
// when the node does not have the attribute.
KIVONode* EaseTarget(KIVOLuaState& state, uint32_t& attrID) {
	KIVONode* self = KIVOLogMgr::LuaSetup<KIVONode>(state, "UNNN");
	if (!self) return nullptr;
	attrID = state.ReadValue<uint32_t>(2, 0);
	if (self->HasAttribute(attrID)) return self;
	KIVOLogReport(state, KIVONode_AttributeNotFound);
	return nullptr;
}

} // namespace

// moveAttr(attrID, delta, length, easeType): a started ease driver
int KIVONode::_moveAttr(lua_State* L) {
	KIVOLuaState state(L);
	uint32_t attrID = 0;
	KIVONode* self = EaseTarget(state, attrID);
	if (!self) return 0;
	return KIVOEaseDriver::PushMove(state, *self, attrID, state.ReadValue<float>(3, 0.0f),
		state.ReadValue<float>(4, 0.0f), state.ReadValue<uint32_t>(5, QXEase::SMOOTH));
}

// seekAttr(attrID, goal, length, easeType): a started ease driver that
// moves the attribute by the distance to the goal as it is now
int KIVONode::_seekAttr(lua_State* L) {
	KIVOLuaState state(L);
	uint32_t attrID = 0;
	KIVONode* self = EaseTarget(state, attrID);
	if (!self) return 0;
	KIVOAttrOp attrOp;
	self->HandleAttrOp(attrID, attrOp, KIVOAttrOp::OP_GET);
	if (!attrOp.IsValid()) return 0;
	const float delta = state.ReadValue<float>(3, 0.0f) - attrOp.GetValue<float>(0.0f);
	return KIVOEaseDriver::PushMove(state, *self, attrID, delta, state.ReadValue<float>(4, 0.0f),
		state.ReadValue<uint32_t>(5, QXEase::SMOOTH));
}
