#include "kivo-sim/anim/KIVOEaseDriver.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/nodes/KIVOUpwardCalls.h"
#include "qx-base/QXAssert.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXFloat.h"


namespace {

// The time within the current cycle, as a fraction of the span.
float CycleFraction(const KIVOTimer& timer, float cycle) {
	return QXFloat::Clamp(timer.GetNormalizedTime() - cycle, 0.0f, 1.0f);
}

} // namespace

KIVOEaseDriver::KIVOEaseDriver() {
	SimpleRTTI<KIVOTimer>(this);
}

KIVOEaseDriver::~KIVOEaseDriver() {
	ReleaseLinks();
}

KIVOLuaClass* KIVOEaseDriver::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOEaseDriver>::Get();
}

void KIVOEaseDriver::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOEaseDriver>::Get()->FinishRegistration();
}


void KIVOEaseDriver::ReleaseLinks() {
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		mLinks[i].mSource.Set(*this, nullptr);
		mLinks[i].mDest.Set(*this, nullptr);
	}
	mLinks.Clear();
}

bool KIVOEaseDriver::ReserveLinks(uint32_t count) {
	if (count > kMaxLinks) {
		KIVOLogPrintf("%s: cannot reserve %u links\n", TypeName(), count);
		return false;
	}
	ReleaseLinks();
	return mLinks.Init(count);
}

void KIVOEaseDriver::SetLink(uint32_t index, KIVONode* dest, uint32_t destAttrID, float change, uint32_t mode) {
	if (index >= mLinks.Size() || !dest) return;
	KIVOEaseDriverLink& link = mLinks[index];
	link.mSource.Set(*this, nullptr);
	link.mSourceAttrID = NULL_ATTR_ID;
	link.mDest.Set(*this, dest);
	link.mDestAttrID = destAttrID;
	link.mDestField = KIVOUpwardCalls::TransformFloatField(*dest, destAttrID);
	link.mV0 = 0.0f;
	link.mV1 = change;
	link.mMode = mode;
}

void KIVOEaseDriver::SetLink(uint32_t index, KIVONode* dest, uint32_t destAttrID, KIVONode* source,
	uint32_t sourceAttrID, uint32_t mode) {
	// a source link reads both nodes now and the source at every step
	if (index >= mLinks.Size() || !dest || !source) return;
	KIVOEaseDriverLink& link = mLinks[index];
	link.mSource.Set(*this, source);
	link.mSourceAttrID = sourceAttrID;
	link.mDest.Set(*this, dest);
	link.mDestAttrID = destAttrID;
	link.mDestField = KIVOUpwardCalls::TransformFloatField(*dest, destAttrID);
	link.mV0 = dest->GetAttributeValue<float>(destAttrID, 0.0f);
	link.mV1 = source->GetAttributeValue<float>(sourceAttrID, 0.0f);
	link.mMode = mode;
}

KIVOEaseDriver* KIVOEaseDriver::PushNew(KIVOLuaState& state) {
	return KIVOLuaObject::PushNew<KIVOEaseDriver>(state);
}

int KIVOEaseDriver::PushMove(KIVOLuaState& state, KIVONode& target, uint32_t attrID, float change, float length,
	uint32_t mode) {
	KIVOEaseDriver* driver = PushNew(state);
	driver->ReserveLinks(1);
	driver->SetLink(0, &target, attrID, change, mode);
	driver->SetSpan(length);
	driver->Start();
	return 1;
}

int KIVOEaseDriver::StartAndPush(KIVOLuaState& state, float length) {
	SetSpan(length);
	Start();
	// the userdata PushNew left on the stack still holds the weak entry
	state.Push(static_cast<KIVOLuaObject*>(this));
	return 1;
}

uint32_t KIVOEaseDriver::MakeLinks(KIVONode& target, uint32_t mode, const uint32_t* attrIDs, const float* changes,
	uint32_t count) {
	uint32_t linkCount = 0;
	for (uint32_t i = 0; i < count; ++i) {
		if (changes[i] != 0.0f) ++linkCount;
	}
	// nothing moves: the driver keeps whatever links it had
	if (linkCount == 0 || !ReserveLinks(linkCount)) return 0;
	uint32_t next = 0;
	for (uint32_t i = 0; i < count; ++i) {
		if (changes[i] != 0.0f) SetLink(next++, &target, attrIDs[i], changes[i], mode);
	}
	return linkCount;
}

namespace {

// Each argument's attribute and the change read for it, into the caller's
// fixed arrays.
template <typename ARG, typename READ>
void ReadChanges(const ARG* args, uint32_t count, uint32_t* attrIDs, float* changes, READ read) {
	QX_ASSERT(count <= KIVOEaseDriver::MAX_PARSED_ARGS);
	for (uint32_t i = 0; i < count; ++i) {
		attrIDs[i] = args[i].mAttrID;
		changes[i] = read(args[i], static_cast<int>(i));
	}
}

} // namespace

uint32_t KIVOEaseDriver::ParseMoveArgs(KIVOLuaState& state, int first, KIVONode& target, uint32_t mode,
	const KIVOEaseMoveArg* args, uint32_t count) {
	uint32_t attrIDs[MAX_PARSED_ARGS];
	float changes[MAX_PARSED_ARGS];
	ReadChanges(args, count, attrIDs, changes,
		[&](const KIVOEaseMoveArg& arg, int i) { return state.ReadValue<float>(first + i, arg.mDefaultChange); });
	return MakeLinks(target, mode, attrIDs, changes, count);
}

uint32_t KIVOEaseDriver::ParseSeekArgs(KIVOLuaState& state, int first, KIVONode& target, uint32_t mode,
	const KIVOEaseSeekArg* args, uint32_t count) {
	uint32_t attrIDs[MAX_PARSED_ARGS];
	float changes[MAX_PARSED_ARGS];
	ReadChanges(args, count, attrIDs, changes, [&](const KIVOEaseSeekArg& arg, int i) {
		return state.ReadValue<float>(first + i, arg.mDefaultGoal) - arg.mCurrent;
	});
	return MakeLinks(target, mode, attrIDs, changes, count);
}

// A source link follows its source only while the driver runs forwards; at
// the end of a cycle it stands at the source's value.
float KIVOEaseDriver::SourceLinkChange(KIVOEaseDriverLink& link, float c0, float t0, float c1, float t1) {
	if (GetDirection() <= 0.0f) return 0.0f;
	if (c0 >= 1.0f) t0 = 1.0f;
	if (c1 >= 1.0f) t1 = 1.0f;
	const float before = QXEase::Blend(link.mMode, link.mV0, link.mV1, t0);
	link.mV1 = link.mSource->GetAttributeValue<float>(link.mSourceAttrID, link.mV1);
	const float after = QXEase::Blend(link.mMode, link.mV0, link.mV1, t1);
	return after - before;
}

void KIVOEaseDriver::OnStep(float step) {
	const float c0 = GetCycle();
	const float t0 = CycleFraction(*this, c0);

	KIVOTimer::OnStep(step);
	if (step == 0.0f) return;
	// A span of no length has no fraction to ease by (the timer has just
	// stopped); dividing by it would write NaN into the attributes.
	if (GetEndTime() == GetStartTime()) return;

	const float c1 = GetCycle();
	const float t1 = CycleFraction(*this, c1);

	// the shapes of the last mode seen at t0 and t1: links of one mode share them
	uint32_t shapedMode = QXEase::FLAT;
	float shape0 = 0.0f;
	float shape1 = 0.0f;
	// The node scheduled last with no other code run since: scheduling it
	// again would change nothing.
	KIVONode* scheduled = nullptr;
	KIVOAttrOp attrOp;
	// by index: the size is read again after every node was called
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		KIVOEaseDriverLink& link = mLinks[i];
		KIVONode* dest = link.mDest;
		if (!dest) continue;

		float change;
		if (link.mSource) {
			// reads a node of any kind
			scheduled = nullptr;
			change = SourceLinkChange(link, c0, t0, c1, t1);
		} else {
			const float delta = link.mV1 - link.mV0;
			if (delta == 0.0f) continue;
			if (link.mMode != shapedMode && link.mMode != QXEase::FLAT) {
				shapedMode = link.mMode;
				shape0 = QXEase::Shape(shapedMode, t0);
				shape1 = QXEase::Shape(shapedMode, t1);
			}
			const float before = (link.mV0 + delta * c0) + QXEase::BlendShaped(link.mMode, 0.0f, delta, t0, shape0);
			const float after = (link.mV0 + delta * c1) + QXEase::BlendShaped(link.mMode, 0.0f, delta, t1, shape1);
			change = after - before;
		}
		if (change == 0.0f) continue;
		if (link.mDestField) {
			*link.mDestField = *link.mDestField + change;
			if (dest != scheduled) dest->ScheduleUpdate();
			scheduled = dest;
		} else {
			attrOp.SetValue<float>(change);
			dest->HandleAttrOp(link.mDestAttrID, attrOp, KIVOAttrOp::OP_ADD);
			dest->ScheduleUpdate();
			// the node's own code may have run
			scheduled = nullptr;
		}
	}
}

void KIVOEaseDriver::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTimer::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveLinks", _reserveLinks},
		{"setLink", _setLink},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOEaseDriver::_reserveLinks(lua_State* L) {
	KIVOLuaState state(L);
	KIVOEaseDriver* self = KIVOLogMgr::LuaSetup<KIVOEaseDriver>(state, "UN");
	if (!self) return 0;
	self->ReserveLinks(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

// setLink(index, dest, destAttrID, change, mode) or
// setLink(index, dest, destAttrID, source, sourceAttrID, mode)
int KIVOEaseDriver::_setLink(lua_State* L) {
	KIVOLuaState state(L);
	KIVOEaseDriver* self = KIVOLogMgr::LuaSetup<KIVOEaseDriver>(state, "UNUN");
	if (!self) return 0;
	// counted from 1: 0 and negatives wrap past the last link
	const uint32_t index = state.ReadValue<uint32_t>(2, 1) - 1;
	KIVONode* dest = state.GetLuaObject<KIVONode>(3, true);
	if (!dest) return 0;
	const uint32_t destAttrID = state.ReadValue<uint32_t>(4, 0);
	if (state.HasTypeAt(5, LUA_TUSERDATA)) {
		// an object that is not a node cannot be a source: no link at all
		KIVONode* source = state.GetLuaObject<KIVONode>(5, true);
		if (!source) return 0;
		self->SetLink(index, dest, destAttrID, source, state.ReadValue<uint32_t>(6, NULL_ATTR_ID),
			state.ReadValue<uint32_t>(7, QXEase::SMOOTH));
	} else {
		self->SetLink(index, dest, destAttrID, state.ReadValue<float>(5, 0.0f),
			state.ReadValue<uint32_t>(6, QXEase::SMOOTH));
	}
	return 0;
}
