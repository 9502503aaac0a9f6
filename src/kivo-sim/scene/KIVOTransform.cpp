#include "kivo-sim/scene/KIVOTransform.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "qx-base/QXAssert.h"
#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXQuaternion.h"

#include <cmath>
#include <initializer_list>
#include <typeinfo>

namespace {

// One value of a move or seek method. A seek's missing goal is not the same
// at once and eased: `seek` without scale goals sets the scale to 0 but
// eases it to 1.
struct EasedValue {
	uint32_t mIndex;
	float mGoalAtOnce;
	float mGoalEased;
};

// QXAngleMath's sine and cosine, without their calls for an axis not turned:
// the sine of either zero is that zero, and the cosine is as it always was.
const float kCosineOfZero = QXAngleMath::Cosine(0.0f);

void SineAndCosine(float radians, float& sine, float& cosine) {
	if (radians == 0.0f) {
		sine = radians;
		cosine = kCosineOfZero;
		return;
	}
	sine = QXAngleMath::Sine(radians);
	cosine = QXAngleMath::Cosine(radians);
}

bool HasNoShear(const float* factors) {
	bool plain = true;
	for (uint32_t i = 0; i < KIVOTransform::TOTAL_SHEAR; ++i) plain = plain && factors[i] == 0.0f;
	return plain;
}

// matrix.Prepend of the shear matrix; true when it only added zeros. With no shear and finite turn and
// scale terms the product only adds zeros: each element becomes 0 + itself
// (a -0 turns +0), as the full product makes it.
bool PrependShear(QXMetaAffine3D<float>& matrix, const float* factors) {
	bool plain = HasNoShear(factors);
	for (int i = QXMetaAffine3D<float>::C0_R0; i < QXMetaAffine3D<float>::C3_R0; ++i) {
		plain = plain && std::isfinite(matrix.m[i]);
	}
	if (plain) {
		for (float& element : matrix.m) element = 0.0f + element;
		return true;
	}
	QXMetaAffine3D<float> shear;
	shear.Shear(factors[KIVOTransform::SHEAR_YX], factors[KIVOTransform::SHEAR_ZX], factors[KIVOTransform::SHEAR_XY],
		factors[KIVOTransform::SHEAR_ZY], factors[KIVOTransform::SHEAR_XZ], factors[KIVOTransform::SHEAR_YZ]);
	matrix.Prepend(shear);
	return false;
}

bool IsZero(const QXMetaVec3D<float>& vec) {
	return vec.x == 0.0f && vec.y == 0.0f && vec.z == 0.0f;
}

// The move and seek family: the values' arguments from 2 on, in order, then
// the length and the ease mode. A length above 0 returns a started driver;
// otherwise the fields change at once.
// The values come as a list on the caller's stack and the eased ones go in
// fixed arrays, with nothing to free: a refused self, a mismatch's message
// or a pin can raise a Lua error, which leaves through this frame.
int MoveOrSeek(lua_State* L, bool seek, std::initializer_list<EasedValue> values) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	const int lengthIndex = 2 + static_cast<int>(values.size());
	if (!state.CheckNumberArgs(2, lengthIndex + 1)) return 0;
	const float length = state.ReadValue<float>(lengthIndex, 0.0f);

	if (length > 0.0f) {
		const uint32_t mode = state.ReadValue<uint32_t>(lengthIndex + 1, QXEase::SMOOTH);
		KIVOEaseDriver* driver = KIVOEaseDriver::PushNew(state);
		const uint32_t count = static_cast<uint32_t>(values.size());
		QX_ASSERT(count <= KIVOEaseDriver::MAX_PARSED_ARGS);
		uint32_t i = 0;
		if (seek) {
			KIVOEaseSeekArg args[KIVOEaseDriver::MAX_PARSED_ARGS];
			for (const EasedValue& value : values) {
				const uint32_t attrID = KIVOTransform::KIVOTransformAttr::Pack(value.mIndex);
				args[i++] = {attrID, self->GetAttributeValue<float>(attrID, 0.0f), value.mGoalEased};
			}
			driver->ParseSeekArgs(state, 2, *self, mode, args, count);
		} else {
			KIVOEaseMoveArg args[KIVOEaseDriver::MAX_PARSED_ARGS];
			for (const EasedValue& value : values) args[i++] = {KIVOTransform::KIVOTransformAttr::Pack(value.mIndex), 0.0f};
			driver->ParseMoveArgs(state, 2, *self, mode, args, count);
		}
		return driver->StartAndPush(state, length);
	}

	int index = 2;
	for (const EasedValue& value : values) {
		KIVOAttrOp attrOp;
		attrOp.SetValue<float>(state.ReadValue<float>(index++, seek ? value.mGoalAtOnce : 0.0f));
		self->HandleAttrOp(KIVOTransform::KIVOTransformAttr::Pack(value.mIndex), attrOp,
			seek ? KIVOAttrOp::OP_SET : KIVOAttrOp::OP_ADD);
	}
	self->ScheduleUpdate();
	return 0;
}

// x, y and z of a setter or adder, with the defaults given; y's default
// may be the x read.
template <typename Apply>
int ChangeVec(lua_State* L, float defaultX, bool yFollowsX, float defaultZ, Apply apply) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	// what has no number form changes nothing
	QXMetaVec3D<float> vec(defaultX, defaultX, defaultZ);
	if (!state.ReadNumberArg(2, vec.x)) return 0;
	if (yFollowsX) vec.y = vec.x;
	if (!state.ReadNumberArg(3, vec.y) || !state.ReadNumberArg(4, vec.z)) return 0;
	apply(*self, vec);
	self->ScheduleUpdate();
	return 0;
}

template <typename Apply>
int ChangeShear(lua_State* L, Apply apply) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	float first = 0.0f;
	float second = 0.0f;
	if (!state.ReadNumberArg(2, first) || !state.ReadNumberArg(3, second)) return 0;
	// shows at the next update something else schedules
	apply(*self, first, second);
	return 0;
}

} // namespace

KIVOTransform::KIVOTransform() {
	SimpleRTTI<KIVOTransformBase>(this);
}

KIVOLuaClass* KIVOTransform::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTransform>::Get();
}

void KIVOTransform::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTransform>::Get()->FinishRegistration();
}

const QXMetaAffine3D<float>* KIVOTransform::LocalToWorldFromLua(KIVOLuaState& state, int index) {
	KIVOTransform* transform = state.GetLuaObject<KIVOTransform>(index, true);
	if (!transform) return nullptr;
	transform->ForceUpdate();
	return &transform->GetLocalToWorld();
}

void KIVOTransform::OnNodeUpdate() {
	RebuildLocalToWorld();
}

void KIVOTransform::RebuildLocalToWorld() {
	// the field itself wraps, in double: -360 reads 360 and becomes 0 next time
	if (mRot.z >= 360.0f) {
		mRot.z = static_cast<float>(fmod(static_cast<double>(mRot.z), 360.0));
		ForgetBuiltBasis();
	} else if (mRot.z < 0.0f) {
		mRot.z = static_cast<float>(fmod(static_cast<double>(mRot.z), 360.0) + 360.0);
		ForgetBuiltBasis();
	}

	// most transforms have neither parent nor origin: no link to look through
	const bool pulls = HasPullLinks();
	const QXMetaAffine3D<float>* parent =
		pulls ? GetLinkedValue<QXMetaAffine3D<float>*>(KIVOTransformAttr::Pack(INHERIT_TRANSFORM), nullptr) : nullptr;
	const QXMetaAffine3D<float>* origin = parent || !pulls
		? nullptr
		: GetLinkedValue<QXMetaAffine3D<float>*>(KIVOTransformAttr::Pack(INHERIT_LOC), nullptr);
	const bool placeAlone = !parent && !origin && IsZero(mPiv) && HasNoShear(mShear);
	// A place that is not finite makes NaNs whose bits depend on the order
	// of the sums as the compiler chose it: only the full build gives the
	// bits it always gave.
	const bool finitePlace = std::isfinite(mLoc.x) && std::isfinite(mLoc.y) && std::isfinite(mLoc.z);
	if (placeAlone && finitePlace && mBasisKept) {
		// what the full build below makes of the same turn and scale with
		// this place: the plain shear's 0 + each element, and the inverse
		float* const translation = &mLocalToWorldMtx.m[QXMetaAffine3D<float>::C3_R0];
		translation[0] = 0.0f + mLoc.x;
		translation[1] = 0.0f + mLoc.y;
		translation[2] = 0.0f + mLoc.z;
		if (mBasisSingular) {
			mWorldToLocalMtx.Init(mLocalToWorldMtx);
		} else {
			mWorldToLocalMtx.InverseTranslationOnly(mLocalToWorldMtx);
		}
		return;
	}

	float turns[3][2];
	const float radians[3] = {mRot.x * QXAngleMath::kRadiansPerDegree, mRot.y * QXAngleMath::kRadiansPerDegree,
		mRot.z * QXAngleMath::kRadiansPerDegree};
	for (int axis = 0; axis < 3; ++axis) SineAndCosine(radians[axis], turns[axis][0], turns[axis][1]);
	QXMetaAffine3D<float> matrix;
	matrix.ScRoTrTurned(mScale.x, mScale.y, mScale.z, turns[0][0], turns[0][1], turns[1][0], turns[1][1], turns[2][0],
		turns[2][1], mLoc.x, mLoc.y, mLoc.z);
	const bool plainShear = PrependShear(matrix, mShear);

	if (parent) {
		matrix.Append(*parent);
	} else if (origin) {
		// only the place is inherited: the parent's turn and scale stay out
		QXMetaVec3D<float> loc = mLoc;
		origin->Transform(loc);
		matrix.m[QXMetaAffine3D<float>::C3_R0] = loc.x;
		matrix.m[QXMetaAffine3D<float>::C3_R1] = loc.y;
		matrix.m[QXMetaAffine3D<float>::C3_R2] = loc.z;
	}

	if (!IsZero(mPiv)) {
		QXMetaAffine3D<float> pivot;
		pivot.Translate(-mPiv.x, -mPiv.y, -mPiv.z);
		matrix.Prepend(pivot);
	}

	mLocalToWorldMtx.Init(matrix);
	const bool invertible = mWorldToLocalMtx.Inverse(mLocalToWorldMtx);
	// a shear of zeros with a turn or scale that is not finite is no plain shear
	mBasisKept = placeAlone && plainShear;
	mBasisSingular = !invertible;
}

void KIVOTransform::BuildBillboardMatrix(QXMetaAffine3D<float>& result, const QXMetaAffine3D<float>& billboard) const {
	result.Init(mLocalToWorldMtx);
	QXMetaVec3D<float> origin = result.GetTranslation();
	result.m[QXMetaAffine3D<float>::C3_R0] = 0.0f;
	result.m[QXMetaAffine3D<float>::C3_R1] = 0.0f;
	result.m[QXMetaAffine3D<float>::C3_R2] = 0.0f;

	QXMetaVec3D<float> pivot = mPiv;
	result.TransformVec(pivot);
	origin.Add(pivot);

	result.Append(billboard);
	pivot = mPiv;
	result.Transform(pivot);
	origin.Sub(pivot);
	result.m[QXMetaAffine3D<float>::C3_R0] = origin.x;
	result.m[QXMetaAffine3D<float>::C3_R1] = origin.y;
	result.m[QXMetaAffine3D<float>::C3_R2] = origin.z;
}

float* KIVOTransform::FloatField(uint32_t index) {
	QXMetaVec3D<float>* const vecs[4] = {&mPiv, &mLoc, &mRot, &mScale};
	QXMetaVec3D<float>& vec = *vecs[index / 3];
	switch (index % 3) {
		case 0: return &vec.x;
		case 1: return &vec.y;
		default: return &vec.z;
	}
}

float* KIVOTransform::FindFloatField(KIVONode& node, uint32_t attrID) {
	if (typeid(node) != typeid(KIVOTransform) || !KIVOTransformAttr::Check(attrID)) return nullptr;
	const uint32_t index = attrID & ATTR_INDEX_MASK;
	if (index >= ATTR_X_ROT) return nullptr;
	return dynamic_cast<KIVOTransform&>(node).FloatField(index);
}

bool KIVOTransform::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (!KIVOTransformAttr::Check(attrID)) return KIVOTransformBase::HandleAttrOp(attrID, attrOp, op);
	const uint32_t index = attrID & ATTR_INDEX_MASK;
	if (index < ATTR_ROTATE_QUAT) {
		float* const field = FloatField(index);
		*field = attrOp.Apply<float>(*field, op, ATTR_READ_WRITE);
		if (index >= ATTR_X_ROT && (op == KIVOAttrOp::OP_ADD || op == KIVOAttrOp::OP_SET)) ForgetBuiltBasis();
		return true;
	}
	if (index == ATTR_ROTATE_QUAT) {
		// readable by a check, written by everything else
		attrOp.SetFlags(ATTR_READ_WRITE);
		if (op == KIVOAttrOp::OP_CHECK) return true;
		QXQuaternion quat;
		if (op == KIVOAttrOp::OP_SET) {
			quat.Init(0.0f, 0.0f, 0.0f, 0.0f);
		} else {
			quat.SetEuler(mRot.x, mRot.y, mRot.z);
		}
		quat = attrOp.Apply<QXQuaternion>(quat, op, ATTR_FLAG_WRITE);
		if (op != KIVOAttrOp::OP_GET) {
			quat.GetEulerDegrees(mRot.x, mRot.y, mRot.z);
			ForgetBuiltBasis();
		}
		return true;
	}
	if (index == ATTR_TRANSLATE) {
		mLoc = attrOp.Apply<QXMetaVec3D<float>>(mLoc, op, ATTR_READ_WRITE);
		return true;
	}
	// the inherit ids only name the ends of parent links
	return KIVOTransformBase::HandleAttrOp(attrID, attrOp, op);
}

void KIVOTransform::FillClassTable(KIVOLuaState& state) {
	KIVOTransformBase::FillClassTable(state);
	static const char* const names[TOTAL_ATTR] = {
		"ATTR_X_PIV", "ATTR_Y_PIV", "ATTR_Z_PIV",
		"ATTR_X_LOC", "ATTR_Y_LOC", "ATTR_Z_LOC",
		"ATTR_X_ROT", "ATTR_Y_ROT", "ATTR_Z_ROT",
		"ATTR_X_SCL", "ATTR_Y_SCL", "ATTR_Z_SCL",
		"ATTR_ROTATE_QUAT", "ATTR_TRANSLATE", "INHERIT_LOC", "INHERIT_TRANSFORM",
	};
	for (uint32_t index = 0; index < TOTAL_ATTR; ++index) state.SetField(-1, names[index], KIVOTransformAttr::Pack(index));
}

void KIVOTransform::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTransformBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"addLoc", _addLoc},
		{"addPiv", _addPiv},
		{"addRot", _addRot},
		{"addScl", _addScl},
		{"getLoc", _getLoc},
		{"getPiv", _getPiv},
		{"getRot", _getRot},
		{"getScl", _getScl},
		{"modelToWorld", _modelToWorld},
		{"worldToModel", _worldToModel},
		{"move", _move},
		{"moveLoc", _moveLoc},
		{"movePiv", _movePiv},
		{"moveRot", _moveRot},
		{"moveScl", _moveScl},
		{"seek", _seek},
		{"seekLoc", _seekLoc},
		{"seekPiv", _seekPiv},
		{"seekRot", _seekRot},
		{"seekScl", _seekScl},
		{"setLoc", _setLoc},
		{"setParent", _setParent},
		{"setPiv", _setPiv},
		{"setRot", _setRot},
		{"setScl", _setScl},
		{"setShearByX", _setShearByX},
		{"setShearByY", _setShearByY},
		{"setShearByZ", _setShearByZ},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Only the 2D fields travel: files keep x and y of each and the z turn.
void KIVOTransform::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer&) {
	mPiv.x = state.GetField<float>(-1, "mPiv.mX", 0.0f);
	mPiv.y = state.GetField<float>(-1, "mPiv.mY", 0.0f);
	mLoc.x = state.GetField<float>(-1, "mLoc.mX", 0.0f);
	mLoc.y = state.GetField<float>(-1, "mLoc.mY", 0.0f);
	mScale.x = state.GetField<float>(-1, "mScale.mX", 1.0f);
	mScale.y = state.GetField<float>(-1, "mScale.mY", 1.0f);
	mRot.z = state.GetField<float>(-1, "mDegrees", 0.0f);
	ForgetBuiltBasis();
}

void KIVOTransform::WriteToSerializer(KIVOLuaState& state, KIVOSerializer&) {
	state.SetField(-1, "mPiv.mX", mPiv.x);
	state.SetField(-1, "mPiv.mY", mPiv.y);
	state.SetField(-1, "mLoc.mX", mLoc.x);
	state.SetField(-1, "mLoc.mY", mLoc.y);
	state.SetField(-1, "mScale.mX", mScale.x);
	state.SetField(-1, "mScale.mY", mScale.y);
	state.SetField(-1, "mDegrees", mRot.z);
}

//================================================================//
// script methods
//================================================================//

int KIVOTransform::_addLoc(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.mLoc.Add(v); });
}

int KIVOTransform::_addPiv(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.mPiv.Add(v); });
}

int KIVOTransform::_addRot(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) {
		QXMetaVec3D<float> rot = self.mRot;
		rot.Add(v);
		self.SetRot(rot);
	});
}

int KIVOTransform::_addScl(lua_State* L) {
	return ChangeVec(L, 0.0f, true, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) {
		QXMetaVec3D<float> scale = self.mScale;
		scale.Add(v);
		self.SetScl(scale);
	});
}

int KIVOTransform::_getLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	return self ? PushVec(state, self->mLoc) : 0;
}

int KIVOTransform::_getPiv(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	return self ? PushVec(state, self->mPiv) : 0;
}

int KIVOTransform::_getRot(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	return self ? PushVec(state, self->mRot) : 0;
}

int KIVOTransform::_getScl(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	return self ? PushVec(state, self->mScale) : 0;
}

int KIVOTransform::_modelToWorld(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	QXMetaVec3D<float> point = state.GetVec3D<float>(2);
	self->mLocalToWorldMtx.Transform(point);
	return PushVec(state, point);
}

int KIVOTransform::_worldToModel(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	QXMetaVec3D<float> point = state.GetVec3D<float>(2);
	self->mWorldToLocalMtx.Transform(point);
	return PushVec(state, point);
}

int KIVOTransform::_move(lua_State* L) {
	return MoveOrSeek(L, false, {
		{ATTR_X_LOC, 0, 0}, {ATTR_Y_LOC, 0, 0}, {ATTR_Z_LOC, 0, 0},
		{ATTR_X_ROT, 0, 0}, {ATTR_Y_ROT, 0, 0}, {ATTR_Z_ROT, 0, 0},
		{ATTR_X_SCL, 0, 0}, {ATTR_Y_SCL, 0, 0}, {ATTR_Z_SCL, 0, 0},
	});
}

int KIVOTransform::_moveLoc(lua_State* L) {
	return MoveOrSeek(L, false, {{ATTR_X_LOC, 0, 0}, {ATTR_Y_LOC, 0, 0}, {ATTR_Z_LOC, 0, 0}});
}

int KIVOTransform::_movePiv(lua_State* L) {
	return MoveOrSeek(L, false, {{ATTR_X_PIV, 0, 0}, {ATTR_Y_PIV, 0, 0}, {ATTR_Z_PIV, 0, 0}});
}

int KIVOTransform::_moveRot(lua_State* L) {
	return MoveOrSeek(L, false, {{ATTR_X_ROT, 0, 0}, {ATTR_Y_ROT, 0, 0}, {ATTR_Z_ROT, 0, 0}});
}

int KIVOTransform::_moveScl(lua_State* L) {
	return MoveOrSeek(L, false, {{ATTR_X_SCL, 0, 0}, {ATTR_Y_SCL, 0, 0}, {ATTR_Z_SCL, 0, 0}});
}

int KIVOTransform::_seek(lua_State* L) {
	return MoveOrSeek(L, true, {
		{ATTR_X_LOC, 0, 0}, {ATTR_Y_LOC, 0, 0}, {ATTR_Z_LOC, 0, 0},
		{ATTR_X_ROT, 0, 0}, {ATTR_Y_ROT, 0, 0}, {ATTR_Z_ROT, 0, 0},
		{ATTR_X_SCL, 0, 1}, {ATTR_Y_SCL, 0, 1}, {ATTR_Z_SCL, 0, 1},
	});
}

int KIVOTransform::_seekLoc(lua_State* L) {
	return MoveOrSeek(L, true, {{ATTR_X_LOC, 0, 0}, {ATTR_Y_LOC, 0, 0}, {ATTR_Z_LOC, 0, 0}});
}

int KIVOTransform::_seekPiv(lua_State* L) {
	return MoveOrSeek(L, true, {{ATTR_X_PIV, 0, 0}, {ATTR_Y_PIV, 0, 0}, {ATTR_Z_PIV, 0, 0}});
}

int KIVOTransform::_seekRot(lua_State* L) {
	return MoveOrSeek(L, true, {{ATTR_X_ROT, 0, 0}, {ATTR_Y_ROT, 0, 0}, {ATTR_Z_ROT, 0, 0}});
}

int KIVOTransform::_seekScl(lua_State* L) {
	return MoveOrSeek(L, true, {{ATTR_X_SCL, 1, 1}, {ATTR_Y_SCL, 1, 1}, {ATTR_Z_SCL, 1, 1}});
}

int KIVOTransform::_setLoc(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.mLoc = v; });
}

int KIVOTransform::_setParent(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTransform* self = KIVOLogMgr::LuaSetup<KIVOTransform>(state, "U");
	if (!self) return 0;
	// nil or anything without a matrix takes the parent link away
	KIVONode* parent = state.GetLuaObject<KIVONode>(2, true);
	self->SetAttrLink(KIVOTransformAttr::Pack(INHERIT_TRANSFORM), parent,
		KIVOTransformBaseAttr::Pack(TRANSFORM_TRAIT));
	return 0;
}

int KIVOTransform::_setPiv(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.mPiv = v; });
}

int KIVOTransform::_setRot(lua_State* L) {
	return ChangeVec(L, 0.0f, false, 0.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.SetRot(v); });
}

int KIVOTransform::_setScl(lua_State* L) {
	return ChangeVec(L, 0.0f, true, 1.0f, [](KIVOTransform& self, const QXMetaVec3D<float>& v) { self.SetScl(v); });
}

int KIVOTransform::_setShearByX(lua_State* L) {
	return ChangeShear(L, [](KIVOTransform& self, float a, float b) {
		self.mShear[SHEAR_YX] = a;
		self.mShear[SHEAR_ZX] = b;
	});
}

int KIVOTransform::_setShearByY(lua_State* L) {
	return ChangeShear(L, [](KIVOTransform& self, float a, float b) {
		self.mShear[SHEAR_XY] = a;
		self.mShear[SHEAR_ZY] = b;
	});
}

int KIVOTransform::_setShearByZ(lua_State* L) {
	return ChangeShear(L, [](KIVOTransform& self, float a, float b) {
		self.mShear[SHEAR_XZ] = a;
		self.mShear[SHEAR_YZ] = b;
	});
}
