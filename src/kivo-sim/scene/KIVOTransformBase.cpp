/*
 * Serves a node's world placement to attribute users and to Lua from one cached matrix. Location,
 * rotation, stretch and heading are worked out from the local-to-world matrix at each request, so
 * no second copy can fall out of step with it. HandleAttrOp answers for attribute ids and the
 * getWorld functions for scripts; neither brings the matrix up to date first.
 */
#include "kivo-sim/scene/KIVOTransformBase.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOTransformBase::KIVOTransformBase() {
	SimpleRTTI<KIVONode>(this);
	// Identity in both keeps the pair consistent before the first update: the node reads as
	// unturned at the origin, with a stretch of 1.
	mLocalToWorldMtx.Ident();
	mWorldToLocalMtx.Ident();
}

bool KIVOTransformBase::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (!KIVOTransformBaseAttr::Check(attrID)) return false;
	const uint32_t index = attrID & ATTR_INDEX_MASK;
	if (index == TRANSFORM_TRAIT) {
		attrOp.ApplyNoAdd<QXMetaAffine3D<float>*>(&mLocalToWorldMtx, op, ATTR_FLAG_READ);
		return true;
	}
	// TRANSFORM_TRAIT is 7, so only 0 to 6 go on to index the seven values below; TOTAL_ATTR, 8,
	// is refused here.
	if (index > TRANSFORM_TRAIT) return false;

	// read-only: a write is taken and its result dropped
	const QXMetaVec3D<float> stretch = mLocalToWorldMtx.GetStretch();
	// The order is the enum's: index 3, ATTR_WORLD_Z_ROT, must pick GetRot(). An attribute added
	// to the enum needs its value at the same place here.
	const float values[TRANSFORM_TRAIT] = {
		mLocalToWorldMtx.m[QXMetaAffine3D<float>::C3_R0],
		mLocalToWorldMtx.m[QXMetaAffine3D<float>::C3_R1],
		mLocalToWorldMtx.m[QXMetaAffine3D<float>::C3_R2],
		mLocalToWorldMtx.GetRot(),
		stretch.x,
		stretch.y,
		stretch.z,
	};
	attrOp.Apply<float>(values[index], op, ATTR_FLAG_READ);
	return true;
}

void KIVOTransformBase::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	// Scripts get packed ids, the form HandleAttrOp checks before it masks out the index.
	state.SetField(-1, "ATTR_WORLD_X_LOC", KIVOTransformBaseAttr::Pack(ATTR_WORLD_X_LOC));
	state.SetField(-1, "ATTR_WORLD_Y_LOC", KIVOTransformBaseAttr::Pack(ATTR_WORLD_Y_LOC));
	state.SetField(-1, "ATTR_WORLD_Z_LOC", KIVOTransformBaseAttr::Pack(ATTR_WORLD_Z_LOC));
	state.SetField(-1, "ATTR_WORLD_Z_ROT", KIVOTransformBaseAttr::Pack(ATTR_WORLD_Z_ROT));
	state.SetField(-1, "ATTR_WORLD_X_SCL", KIVOTransformBaseAttr::Pack(ATTR_WORLD_X_SCL));
	state.SetField(-1, "ATTR_WORLD_Y_SCL", KIVOTransformBaseAttr::Pack(ATTR_WORLD_Y_SCL));
	state.SetField(-1, "ATTR_WORLD_Z_SCL", KIVOTransformBaseAttr::Pack(ATTR_WORLD_Z_SCL));
	state.SetField(-1, "TRANSFORM_TRAIT", KIVOTransformBaseAttr::Pack(TRANSFORM_TRAIT));
}

void KIVOTransformBase::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getWorldDir", _getWorldDir},
		{"getWorldLoc", _getWorldLoc},
		{"getWorldRot", _getWorldRot},
		{"getWorldScl", _getWorldScl},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// The return value is the result count Lua expects from a C function, so callers return it
// straight on.
int KIVOTransformBase::PushVec(KIVOLuaState& state, const QXMetaVec3D<float>& vec) {
	state.Push(vec.x);
	state.Push(vec.y);
	state.Push(vec.z);
	return 3;
}

int KIVOTransformBase::_getWorldDir(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformBase* self = KIVOLogMgr::LuaSetup<KIVOTransformBase>(state, "U");
	if (!self) return 0;
	return PushVec(state, self->mLocalToWorldMtx.GetHeading());
}

int KIVOTransformBase::_getWorldLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformBase* self = KIVOLogMgr::LuaSetup<KIVOTransformBase>(state, "U");
	if (!self) return 0;
	return PushVec(state, self->GetWorldLoc());
}

int KIVOTransformBase::_getWorldRot(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformBase* self = KIVOLogMgr::LuaSetup<KIVOTransformBase>(state, "U");
	if (!self) return 0;
	state.Push(self->mLocalToWorldMtx.GetRot());
	return 1;
}

int KIVOTransformBase::_getWorldScl(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransformBase* self = KIVOLogMgr::LuaSetup<KIVOTransformBase>(state, "U");
	if (!self) return 0;
	return PushVec(state, self->mLocalToWorldMtx.GetStretch());
}
