/*
 * Holds the keys of a curve and turns a time into a place between two of them, while derived
 * classes keep the samples. GetValue and GetDelta go through GetSpan, which wraps the time into
 * the key range, finds the key at or before it and works out the fraction towards the next; the
 * Sample methods take it from there. ReserveKeys must come before SetKey, and key times must not
 * decrease with the index, since the length and the search rely on that order.
 */
#include "kivo-sim/anim/KIVOAnimCurveBase.h"

#include "kivo-core/KIVOLogMgr.h"
#include "qx-base/QXAssert.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXFloat.h"

#include <cmath>

namespace {

// Whether a whole number held in a float is odd; floats from 2^24 up are all even.
bool IsOddWholeNumber(float whole) {
	// The magnitude lets periods before the first key count as well: -1 is odd like 1. The bound
	// below also keeps the cast within uint32_t.
	const float magnitude = std::fabs(whole);
	return magnitude < 16777216.0f && (static_cast<uint32_t>(magnitude) & 1u) != 0;
}

} // namespace

KIVOAnimCurveBase::KIVOAnimCurveBase() {
	SimpleRTTI<KIVONode>(this);
}

KIVOAnimCurveBase::~KIVOAnimCurveBase() {
	mKeys.Clear();
}

bool KIVOAnimCurveBase::ReserveKeys(uint32_t count) {
	QXLeanArray<KIVOAnimKey> keys;
	// Keys and samples are both allocated before the old ones go, so a
	// refused count leaves the curve as it was.
	if (count > kMaxKeys || !keys.Init(count) || !ReserveSamples(count)) {
		KIVOLogPrintf("%s: cannot reserve %u keys\n", TypeName(), count);
		return false;
	}
	// never set keys read as zero, not as whatever the heap held
	keys.Fill(KIVOAnimKey {0.0f, 0, 0.0f});
	mKeys.Swap(keys);
	return true;
}

void KIVOAnimCurveBase::SetKey(uint32_t index, float time, uint32_t mode, float weight) {
	if (index >= mKeys.Size()) return;
	KIVOAnimKey& key = mKeys.Elem(index);
	key.mTime = time;
	key.mMode = mode;
	key.mWeight = weight;
}

bool KIVOAnimCurveBase::SetKeyFromLua(KIVOLuaState& state, uint32_t sampleWidth, uint32_t& index) {
	index = state.ReadValue<uint32_t>(2, 1) - 1;
	if (!KIVOLogMgr::VerifyIndex(index, GetKeyCount(), state)) return false;
	// The sample takes the arguments from 4 on, so mode and weight move with its width: 5 and 6
	// for one float, 7 and 8 for three.
	const int modeAt = 4 + static_cast<int>(sampleWidth);
	SetKey(index, state.ReadValue<float>(3, 0.0f), state.ReadValue<uint32_t>(modeAt, QXEase::SMOOTH),
		state.ReadValue<float>(modeAt + 1, 1.0f));
	return true;
}

const KIVOAnimKey& KIVOAnimCurveBase::GetKey(uint32_t id) const {
	QX_ASSERT(id < this->mKeys.Size());
	return mKeys.Elem(id);
}

float KIVOAnimCurveBase::GetLength() const {
	const uint32_t count = mKeys.Size();
	if (!count) return 0.0f;
	return mKeys.Elem(count - 1).mTime - mKeys.Elem(0).mTime;
}

// Halves the range like a nearest-element search; among keys at one time
// equal to the time, the first one met answers.
uint32_t KIVOAnimCurveBase::FindKeyID(float time) const {
	const uint32_t count = mKeys.Size();
	QX_ASSERT(count > 0);
	if (time < mKeys.Elem(0).mTime || mKeys.Elem(count - 1).mTime < time) return NO_KEY;

	// With keys at 0, 1, 2 and 4 and a time of 2.5, lo moves to 1 and then to 2 while hi stays at
	// 3; the range is then 1 and key 2 answers.
	uint32_t lo = 0;
	uint32_t hi = count - 1;
	uint32_t range = count - 1;
	while (range > 1) {
		const uint32_t mid = lo + (range / 2);
		const float midTime = mKeys.Elem(mid).mTime;
		if (midTime < time) {
			lo = mid;
		} else {
			hi = mid;
			if (!(time < midTime)) return mid;
		}
		range = hi - lo;
	}
	// hi can match the time just when it is still the last key, since a match at mid has already
	// returned.
	return !(time < mKeys.Elem(hi).mTime) ? hi : lo;
}

float KIVOAnimCurveBase::WrapTime(float time, float& cycle) const {
	const float start = mKeys.Elem(0).mTime;
	const float length = GetLength();
	cycle = 0.0f;
	// A single key, or keys all at one time, leave no length to divide by.
	if (length == 0.0f) return start;

	// d counts lengths from the first key. For keys from 2 to 6, time 9 gives 1.75: CLAMP ends at
	// 6, WRAP and APPEND at 5, MIRROR at 3, and APPEND also reports cycle 1.
	float d = (time - start) / length;
	switch (mWrapMode) {
		case CLAMP:
			d = QXFloat::Clamp(d, 0.0f, 1.0f);
			break;
		case WRAP:
			d = d - std::floor(d);
			break;
		case MIRROR: {
			// symmetric around the first key: odd periods run backwards
			const float whole = std::floor(d);
			d = IsOddWholeNumber(whole) ? 1.0f - (d - whole) : d - whole;
			break;
		}
		case APPEND:
			cycle = std::floor(d);
			d = d - std::floor(d);
			break;
		default:
			d = 0.0f;
			break;
	}

	// GetSpan compares the result with key times exactly, so a rounding error left in it would
	// miss a key.
	float wrapped = (d * length) + start;
	// the time itself wherever wrapping only moved it by rounding
	if ((wrapped - 1e-5f) < time && time < (wrapped + 1e-5f)) wrapped = time;
	return wrapped;
}

KIVOAnimSpan KIVOAnimCurveBase::GetSpan(float time) const {
	KIVOAnimSpan span {NO_KEY, 0.0f, 0.0f};
	const float wrapped = WrapTime(time, span.mCycle);
	const uint32_t count = mKeys.Size();

	uint32_t id = FindKeyID(wrapped);
	// the snap, rounding or keys out of order can leave the time outside
	// the keys: the nearer end answers
	if (id == NO_KEY) id = wrapped < mKeys.Elem(0).mTime ? 0 : count - 1;
	span.mKeyID = id;
	// The last key has no next one to move towards, so the fraction stays 0.
	if (id == count - 1) return span;

	const KIVOAnimKey& key = mKeys.Elem(id);
	if (key.mMode == QXEase::FLAT || key.mTime == wrapped) return span;
	const KIVOAnimKey& next = mKeys.Elem(id + 1);
	// A time of 5 between keys at 2 and 6 gives 0.75. Two keys at the same time keep the fraction
	// at 0 instead of dividing by zero.
	if (next.mTime > key.mTime) span.mTime = (wrapped - key.mTime) / (next.mTime - key.mTime);
	return span;
}

void KIVOAnimCurveBase::GetValue(KIVOAttrOp& attrOp, float time) const {
	if (!mKeys.Size()) {
		SampleZero(attrOp);
		return;
	}
	SampleValue(attrOp, GetSpan(time));
}

void KIVOAnimCurveBase::GetDelta(KIVOAttrOp& attrOp, float time0, float time1) const {
	if (time0 == time1 || mKeys.Size() < 2) {
		SampleZero(attrOp);
		return;
	}
	SampleDelta(attrOp, GetSpan(time0), GetSpan(time1));
}

bool KIVOAnimCurveBase::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (!KIVOAnimCurveBaseAttr::Check(attrID)) return false;
	switch (attrID & ATTR_INDEX_MASK) {
		case ATTR_TIME:
			mTime = attrOp.Apply<float>(mTime, op, ATTR_READ_WRITE);
			return true;
		case ATTR_VALUE:
			ApplyAttrToValue(attrOp, op);
			return true;
		default:
			return false;
	}
}

void KIVOAnimCurveBase::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	// Scripts get packed ids, because HandleAttrOp turns away an id that fails Check before it
	// masks out the index.
	state.SetField(-1, "ATTR_TIME", KIVOAnimCurveBaseAttr::Pack(ATTR_TIME));
	state.SetField(-1, "ATTR_VALUE", KIVOAnimCurveBaseAttr::Pack(ATTR_VALUE));
	state.SetField(-1, "CLAMP", static_cast<uint32_t>(CLAMP));
	state.SetField(-1, "WRAP", static_cast<uint32_t>(WRAP));
	state.SetField(-1, "MIRROR", static_cast<uint32_t>(MIRROR));
	state.SetField(-1, "APPEND", static_cast<uint32_t>(APPEND));
}

void KIVOAnimCurveBase::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getLength", _getLength},
		{"reserveKeys", _reserveKeys},
		{"setWrapMode", _setWrapMode},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOAnimCurveBase::_getLength(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveBase* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveBase>(state, "U");
	if (!self) return 0;
	state.Push(self->GetLength());
	return 1;
}

int KIVOAnimCurveBase::_reserveKeys(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveBase* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveBase>(state, "UN");
	if (!self) return 0;
	self->ReserveKeys(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOAnimCurveBase::_setWrapMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveBase* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveBase>(state, "U");
	if (!self) return 0;
	// A number that names none of the modes is stored as given; WrapTime then falls back to the
	// first key's time.
	self->mWrapMode = state.ReadValue<uint32_t>(2, CLAMP);
	return 0;
}
