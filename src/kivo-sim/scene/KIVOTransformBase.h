#ifndef KIVO_TRANSFORM_BASE_H
#define KIVO_TRANSFORM_BASE_H

#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

// A node that carries a placed object's cached world matrices. Subclasses
// rebuild them in their node update; everything here only reads them, so
// between a change and the next update the world values are the old ones.
class KIVOTransformBase : public virtual KIVONode {
public:
	typedef KIVONodeAttr<KIVOTransformBase> KIVOTransformBaseAttr;

	enum : uint32_t {
		ATTR_WORLD_X_LOC,
		ATTR_WORLD_Y_LOC,
		ATTR_WORLD_Z_LOC,
		ATTR_WORLD_Z_ROT,
		ATTR_WORLD_X_SCL,
		ATTR_WORLD_Y_SCL,
		ATTR_WORLD_Z_SCL,
		TRANSFORM_TRAIT,
		TOTAL_ATTR,
	};

	KIVOTransformBase();
	~KIVOTransformBase() override {}

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	const QXMetaAffine3D<float>& GetLocalToWorld() const { return mLocalToWorldMtx; }
	const QXMetaAffine3D<float>& GetWorldTransform() const { return mLocalToWorldMtx; }
	const QXMetaAffine3D<float>& GetWorldToLocal() const { return mWorldToLocalMtx; }
	QXMetaVec3D<float> GetWorldLoc() const { return mLocalToWorldMtx.GetTranslation(); }

protected:
	// x, y and z as three results
	static int PushVec(KIVOLuaState& state, const QXMetaVec3D<float>& vec);

	QXMetaAffine3D<float> mLocalToWorldMtx;
	QXMetaAffine3D<float> mWorldToLocalMtx;

private:
	static int _getWorldDir(lua_State* L);
	static int _getWorldLoc(lua_State* L);
	static int _getWorldRot(lua_State* L);
	static int _getWorldScl(lua_State* L);
};

#endif
