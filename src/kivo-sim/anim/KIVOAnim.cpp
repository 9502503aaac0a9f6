/*
 * Plays animation curves onto node attributes as the timer moves. ReserveLinks sizes the link
 * array first, then SetLink fills one slot at a time and stretches the timer's span to the longest
 * curve seen. OnStep advances the time and hands the old and the new time to Apply, which reads
 * the curves and passes the results to the targets as attribute operations. The script functions
 * reach the same methods, with links counted from 1.
 */
#include "kivo-sim/anim/KIVOAnim.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOAnim::KIVOAnim() {
	SimpleRTTI<KIVOTimer>(this);
}

KIVOAnim::~KIVOAnim() {
	Clear();
}

KIVOLuaClass* KIVOAnim::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAnim>::Get();
}

void KIVOAnim::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAnim>::Get()->FinishRegistration();
}

void KIVOAnim::ReleaseLinks() {
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		mLinks[i].mCurve.Set(*this, nullptr);
		mLinks[i].mTarget.Set(*this, nullptr);
	}
	mLinks.Clear();
}

void KIVOAnim::Clear() {
	ReleaseLinks();
	mLength = 0.0f;
}

// The length and the span stay: they grow with the links set afterwards.
bool KIVOAnim::ReserveLinks(uint32_t count) {
	if (count > kMaxLinks) {
		KIVOLogPrintf("%s: cannot reserve %u links\n", TypeName(), count);
		return false;
	}
	// A count past the limit has returned above with the old links intact; from here on they are
	// gone, even if Init fails.
	ReleaseLinks();
	return mLinks.Init(count);
}

void KIVOAnim::SetLink(uint32_t index, KIVOAnimCurveBase* curve, KIVONode* target, uint32_t attrID, bool relative) {
	// a link without a curve would have no length to give the span
	if (index >= mLinks.Size() || !curve || !target || !target->HasAttribute(attrID)) return;
	KIVOAnimLink& link = mLinks[index];
	link.mCurve.Set(*this, curve);
	link.mTarget.Set(*this, target);
	link.mAttrID = attrID;
	link.mRelative = relative;

	const float length = curve->GetLength();
	// The length only grows here: curves of 2, 5 and 3 set in turn leave it at 2, 5 and 5.
	// Replacing the longest curve with a shorter one does not shrink it; Clear resets it.
	if (mLength < length) mLength = length;
	SetSpan(GetStartTime(), mLength);
}

void KIVOAnim::Apply(float t0, float t1) {
	KIVOAttrOp attrOp;
	// by index: the size is read again after every node was called
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		KIVOAnimLink& link = mLinks[i];
		KIVOAnimCurveBase* curve = link.mCurve;
		KIVONode* target = link.mTarget;
		if (!curve || !target) continue;

		if (t0 == t1) {
			if (!link.mRelative) {
				curve->GetValue(attrOp, t0);
				target->HandleAttrOp(link.mAttrID, attrOp, KIVOAttrOp::OP_SET);
			}
		} else if (link.mRelative) {
			// The change is added to what the attribute holds now, so links on one attribute
			// depend on their index order: an absolute link after a relative one overwrites its
			// change.
			curve->GetDelta(attrOp, t0, t1);
			target->HandleAttrOp(link.mAttrID, attrOp, KIVOAttrOp::OP_ADD);
		} else {
			curve->GetValue(attrOp, t1);
			target->HandleAttrOp(link.mAttrID, attrOp, KIVOAttrOp::OP_SET);
		}
		target->ScheduleUpdate();
	}
}

// The last step of a span still applies: the time then stands at the end.
void KIVOAnim::OnStep(float step) {
	// Read before AdvanceTime moves it, or the start of the interval would be lost and relative
	// links would have no change to add.
	const float t0 = GetTime();
	AdvanceTime(step);
	Apply(t0, GetTime());
}

void KIVOAnim::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTimer::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"apply", _apply},
		{"getLength", _getLength},
		{"reserveLinks", _reserveLinks},
		{"setLink", _setLink},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOAnim::_apply(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnim* self = KIVOLogMgr::LuaSetup<KIVOAnim>(state, "U");
	if (!self) return 0;
	// With the second time left out both are equal, so just the absolute links are applied.
	const float t0 = state.ReadValue<float>(2, 0.0f);
	self->Apply(t0, state.ReadValue<float>(3, t0));
	return 0;
}

int KIVOAnim::_getLength(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnim* self = KIVOLogMgr::LuaSetup<KIVOAnim>(state, "U");
	if (!self) return 0;
	state.Push(self->mLength);
	return 1;
}

int KIVOAnim::_reserveLinks(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnim* self = KIVOLogMgr::LuaSetup<KIVOAnim>(state, "UN");
	if (!self) return 0;
	self->ReserveLinks(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

// setLink(index, curve, target, attrID, relative)
int KIVOAnim::_setLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnim* self = KIVOLogMgr::LuaSetup<KIVOAnim>(state, "UNUUN");
	if (!self) return 0;
	KIVOAnimCurveBase* curve = state.GetLuaObject<KIVOAnimCurveBase>(3, true);
	KIVONode* target = state.GetLuaObject<KIVONode>(4, true);
	if (!target) return 0;
	// counted from 1: 0 and negatives wrap past the last link
	self->SetLink(state.ReadValue<uint32_t>(2, 1) - 1, curve, target, state.ReadValue<uint32_t>(5, 0),
		state.ReadValue<bool>(6, false));
	return 0;
}
