#ifndef KIVO_TRANSFORM_H
#define KIVO_TRANSFORM_H

#include "kivo-sim/scene/KIVOTransformBase.h"

#include <cstdint>

// Places an object: location, pivot, scale, rotations about x, y and z in
// degrees and six shear factors, below an optional parent. Every value is a
// node attribute; the world matrices follow at the node's next update.
class KIVOTransform : public KIVOTransformBase {
public:
	typedef KIVONodeAttr<KIVOTransform> KIVOTransformAttr;

	enum : uint32_t {
		ATTR_X_PIV,
		ATTR_Y_PIV,
		ATTR_Z_PIV,
		ATTR_X_LOC,
		ATTR_Y_LOC,
		ATTR_Z_LOC,
		ATTR_X_ROT,
		ATTR_Y_ROT,
		ATTR_Z_ROT,
		ATTR_X_SCL,
		ATTR_Y_SCL,
		ATTR_Z_SCL,
		ATTR_ROTATE_QUAT,
		ATTR_TRANSLATE,
		INHERIT_LOC,
		INHERIT_TRANSFORM,
		TOTAL_ATTR,
	};

	// Shear factors in field order: y by x, z by x, x by y, z by y, x by z, y by z.
	enum : uint32_t {
		SHEAR_YX,
		SHEAR_ZX,
		SHEAR_XY,
		SHEAR_ZY,
		SHEAR_XZ,
		SHEAR_YZ,
		TOTAL_SHEAR,
	};

	KIVOTransform();
	~KIVOTransform() override {}

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTransform"; }
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	const QXMetaVec3D<float>& GetLoc() const { return mLoc; }
	const QXMetaVec3D<float>& GetPiv() const { return mPiv; }
	const QXMetaVec3D<float>& GetRot() const { return mRot; }
	const QXMetaVec3D<float>& GetScl() const { return mScale; }
	// Fields only: the caller schedules the node.
	void SetLoc(const QXMetaVec3D<float>& loc) { mLoc = loc; }
	void SetPiv(const QXMetaVec3D<float>& piv) { mPiv = piv; }
	void SetRot(const QXMetaVec3D<float>& rot) {
		mRot = rot;
		ForgetBuiltBasis();
	}
	void SetScl(const QXMetaVec3D<float>& scale) {
		mScale = scale;
		ForgetBuiltBasis();
	}
	void SetShear(uint32_t factor, float value) { mShear[factor] = value; }

	// The local-to-world matrix turned by the billboard about the pivot, so
	// the pivot keeps its world place.
	// The float field that keeps attrID of a node that is a plain
	// KIVOTransform, for callers that add to it directly; null for any other
	// attribute or class (subclasses may answer their attributes otherwise),
	// and for the turn and scale, whose changes the rebuild must learn of.
	static float* FindFloatField(KIVONode& node, uint32_t attrID);
	// The local-to-world matrix of the transform at the position, brought up
	// to date first; null without one (an object of another class is logged).
	static const QXMetaAffine3D<float>* LocalToWorldFromLua(KIVOLuaState& state, int index);

	void BuildBillboardMatrix(QXMetaAffine3D<float>& result, const QXMetaAffine3D<float>& billboard) const;
	void RebuildLocalToWorld();
	// For a subclass that changes the world matrices after a rebuild: the
	// next rebuild makes them in full.
	void ForgetBuiltBasis() { mBasisKept = false; }

private:
	// The field of a float attribute's index (below ATTR_ROTATE_QUAT).
	float* FloatField(uint32_t index);

	static int _addLoc(lua_State* L);
	static int _addPiv(lua_State* L);
	static int _addRot(lua_State* L);
	static int _addScl(lua_State* L);
	static int _getLoc(lua_State* L);
	static int _getPiv(lua_State* L);
	static int _getRot(lua_State* L);
	static int _getScl(lua_State* L);
	static int _modelToWorld(lua_State* L);
	static int _worldToModel(lua_State* L);
	static int _move(lua_State* L);
	static int _moveLoc(lua_State* L);
	static int _movePiv(lua_State* L);
	static int _moveRot(lua_State* L);
	static int _moveScl(lua_State* L);
	static int _seek(lua_State* L);
	static int _seekLoc(lua_State* L);
	static int _seekPiv(lua_State* L);
	static int _seekRot(lua_State* L);
	static int _seekScl(lua_State* L);
	static int _setLoc(lua_State* L);
	static int _setParent(lua_State* L);
	static int _setPiv(lua_State* L);
	static int _setRot(lua_State* L);
	static int _setScl(lua_State* L);
	static int _setShearByX(lua_State* L);
	static int _setShearByY(lua_State* L);
	static int _setShearByZ(lua_State* L);

	float mShear[TOTAL_SHEAR] = {0, 0, 0, 0, 0, 0};
	QXMetaVec3D<float> mPiv {0, 0, 0};
	QXMetaVec3D<float> mLoc {0, 0, 0};
	QXMetaVec3D<float> mScale {1, 1, 1};
	QXMetaVec3D<float> mRot {0, 0, 0};
	// Set by a rebuild made in full when nothing but the turn and scale went
	// into it (no parent, pivot or shear); every change of the turn or scale
	// clears it. While it holds, a rebuild only moves the translations.
	bool mBasisKept = false;
	// the kept basis has no inverse: world-to-local is a copy
	bool mBasisSingular = false;
};

#endif
