/*
 * Files props by size so that point, ray, box and frustum queries can pass over most of what they
 * would miss, and offers this to Lua. A prop enters through the empties list, and its scheduled
 * update leads to RefileProp, which picks a level or another list; no gather reads the empties, so
 * a prop is not found before that. Each gather runs inside a GatherScope, walks levels, biggies
 * and globals into a result buffer, then rechecks records whose props changed meanwhile. The Lua
 * functions read arguments, gather into the context's buffer, sort and push.
 */
#include "kivo-sim/scene/KIVOPartition.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXFrustum.h"

#include <algorithm>
#include <cmath>

// Marks the partition as gathering and moves the context's queries one
// result depth deeper for the gather's time; at its end the buffer loses
// the records of props that left meanwhile.
class KIVOPartition::GatherScope {
public:
	// The caller has chosen its buffer before the depth moves, so a script run by the gather is
	// given another one. There may be no result manager, or its push may fail; mPushed remembers
	// whether the destructor has a depth to pop.
	GatherScope(KIVOPartition& partition, KIVOPartitionResultBuffer& buffer)
		: mPartition(partition), mBuffer(buffer), mResultMgr(KIVOPartitionResultMgr::Find()) {
		++mPartition.mGathers;
		mPushed = mResultMgr && mResultMgr->PushDepth();
		mBuffer.Reset();
	}
	~GatherScope() {
		if (mPushed) mResultMgr->PopDepth();
		// The recheck comes before the release, as the buffer's records still point at the held
		// props. A nested gather cleans its own buffer but leaves the list alone, because the
		// outer gather's buffer may name the same props: with two gathers the count goes 2, 1, 0
		// and only the last step releases.
		if (!mPartition.mPropsToRecheck.empty()) mPartition.RecheckRecords(mBuffer);
		if (--mPartition.mGathers == 0) mPartition.ReleasePropsToRecheck();
	}
	GatherScope(const GatherScope&) = delete;
	GatherScope& operator=(const GatherScope&) = delete;

private:
	KIVOPartition& mPartition;
	KIVOPartitionResultBuffer& mBuffer;
	KIVOPartitionResultMgr* mResultMgr;
	bool mPushed = false;
};

KIVOPartition::KIVOPartition() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOPartition::~KIVOPartition() {
	// Props still filed here would otherwise keep pointers to this partition and its cells.
	Clear();
}

KIVOLuaClass* KIVOPartition::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOPartition>::Get();
}

void KIVOPartition::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOPartition>::Get()->FinishRegistration();
}

void KIVOPartition::InsertProp(KIVOProp& prop) {
	if (prop.mPartition == this) return;
	// Pinned before the old partition lets go: its pin may be the last thing keeping the prop
	// alive.
	PinObject(&prop);
	if (prop.mPartition) prop.mPartition->RemoveProp(prop);
	// The priority must be set before the filing, since the cell's slot takes a copy of it.
	AssignPriority(prop);
	mEmpties.Insert(prop);
	prop.mLevel = nullptr;
	prop.mPartition = this;
	prop.ScheduleUpdate();
}

void KIVOPartition::RemoveProp(KIVOProp& prop) {
	if (prop.mPartition != this) return;
	if (prop.mCell) prop.mCell->Remove(prop);
	prop.mPartition = nullptr;
	// The hold takes a reference of its own, so the prop outlives the unpin below while records of
	// a running gather still name it.
	if (mGathers) HoldForRecheck(prop);
	// last: the pin may have been all that kept the prop
	UnpinObject(&prop);
}

bool KIVOPartition::HoldWhileGathering(KIVOProp& prop) {
	if (!mGathers || (prop.mPartition != this)) return false;
	HoldForRecheck(prop);
	return true;
}

void KIVOPartition::HoldForRecheck(KIVOProp& prop) {
	// A prop may be listed more than once, for instance when taken out, put back and taken out
	// again in one gather. Each entry has its own reference and is dropped once, so the counts
	// balance.
	prop.AddRef();
	mPropsToRecheck.push_back(&prop);
}

void KIVOPartition::RecheckRecords(KIVOPartitionResultBuffer& buffer) {
	// sorted for the lookups: a script may have cleared a large partition
	std::sort(mPropsToRecheck.begin(), mPropsToRecheck.end());
	// The callback returns false to drop a record. A prop that was removed and inserted again
	// before the gather ended is back in this partition, so its record stays, with a fresh
	// userdata reference.
	buffer.KeepResults([this](KIVOPartitionResult& result) {
		if (!std::binary_search(mPropsToRecheck.begin(), mPropsToRecheck.end(), result.mProp)) return true;
		// a collected prop goes when the gathers end
		if ((result.mProp->mPartition != this) || result.mProp->IsCollected()) return false;
		// still or again here: its userdata may have gone meanwhile
		result.mUserdata = result.mProp->CopyUserdataRef();
		return true;
	});
}

void KIVOPartition::ReleasePropsToRecheck() {
	// the releases may free props, whose finalizers may take more out
	std::vector<KIVOProp*> props;
	props.swap(mPropsToRecheck);
	for (KIVOProp* prop : props) prop->DropRef();
}

void KIVOPartition::AssignPriority(KIVOProp& prop) {
	// A prop that already has a priority keeps it, also when it moves between partitions. The
	// others are numbered in order of insertion, and the counter moves on only when a number is
	// used.
	if (prop.mPriority != KIVOProp::PRIORITY_UNSET) return;
	prop.SetPriority(mPriorityCounter);
	mPriorityCounter = (mPriorityCounter + 1) & 0x7FFFFFFF;
}

// Chooses where a prop belongs from the status of its bounds and its size in the partition's
// plane. The level stays null unless a grid takes the prop; the three lists belong to no level.
void KIVOPartition::RefileProp(KIVOProp& prop, uint32_t status) {
	prop.mLevel = nullptr;
	if (status == KIVOProp::BOUNDS_GLOBAL) {
		mGlobals.Insert(prop);
		return;
	}
	if (status != KIVOProp::BOUNDS_OK) {
		mEmpties.Insert(prop);
		return;
	}

	const QXMetaRect<float> rect = prop.mBounds.GetRect(mPlane);
	// Only the two axes of the plane count, and the longer side decides: a prop 20 wide and 100
	// high has size 100, however deep it is.
	const float size = std::max(std::fabs(rect.Width()), std::fabs(rect.Height()));
	// Written as a negation so that a NaN size also ends in the empties, as does a prop with no
	// extent in the plane.
	if (!(size > 0.0f)) {
		mEmpties.Insert(prop);
		return;
	}

	KIVOPartitionLevel* chosen = nullptr;
	// Takes the set level with the smallest cell that is at least as large as the prop, whatever
	// order the levels were given in. With cells of 32, 128 and 512, size 100 goes to 128, size
	// 128 does too, and size 600 fits none and joins the biggies. Of two equal cell sizes the
	// first wins.
	for (uint32_t i = 0; i < mLevels.Size(); ++i) {
		KIVOPartitionLevel& level = mLevels.Elem(i);
		if (!level.IsSet() || (level.GetCellSize() < size)) continue;
		if (!chosen || (level.GetCellSize() < chosen->GetCellSize())) chosen = &level;
	}
	if (!chosen) {
		mBiggies.Insert(prop);
		return;
	}
	chosen->FileProp(prop, mPlane);
	prop.mLevel = chosen;
}

void KIVOPartition::Clear() {
	// Not refused while a gather runs, unlike the changes to levels and plane: walked cells keep
	// their slots in place and only empty them.
	for (uint32_t i = 0; i < mLevels.Size(); ++i) {
		mLevels.Elem(i).Clear();
	}
	mBiggies.Clear();
	mGlobals.Clear();
	mEmpties.Clear();
}

void KIVOPartition::MoveAllToEmpties() {
	// Props point at the cell they are filed in, so they must leave the levels before those are
	// rebuilt. The empties only park them: gathers miss them until their updates file them again.
	for (uint32_t i = 0; i < mLevels.Size(); ++i) {
		mLevels.Elem(i).MoveAllTo(mEmpties, nullptr);
	}
	mBiggies.MoveAllTo(mEmpties, nullptr);
	mGlobals.MoveAllTo(mEmpties, nullptr);
}

void KIVOPartition::ScheduleEmpties() {
	mEmpties.ScheduleAll();
}

bool KIVOPartition::MayRebuild(const char* change) {
	if (!mGathers) return true;
	KIVOLogPrintf("KIVOPartition: %s while the partition gathers changes nothing\n", change);
	return false;
}

void KIVOPartition::ReserveLevels(uint32_t count) {
	// The range is tested first, so a count that is too large is ignored without a log line.
	if ((count > MAX_LEVELS) || !MayRebuild("reserveLevels")) return;
	MoveAllToEmpties();
	mLevels.Init(count);
	ScheduleEmpties();
}

void KIVOPartition::SetLevel(uint32_t index, float cellSize, uint32_t width, uint32_t height) {
	if ((index >= mLevels.Size()) || !MayRebuild("setLevel")) return;
	// Every level is emptied, not just this one, because the new cell size may suit props filed
	// elsewhere: one of size 100 in a level of 512 belongs in a new level of 128. Scheduling
	// follows the change so that updates file against the new grid.
	MoveAllToEmpties();
	mLevels.Elem(index).Init(cellSize, width, height);
	ScheduleEmpties();
}

void KIVOPartition::SetPlane(uint32_t plane) {
	// Asking for the current plane costs no re-filing. A real change moves all props, since both
	// their size and their cell are measured in the plane.
	if ((plane > PLANE_YZ) || (plane == mPlane) || !MayRebuild("setPlane")) return;
	MoveAllToEmpties();
	mPlane = plane;
	ScheduleEmpties();
}

uint32_t KIVOPartition::GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& point,
	uint32_t mask, KIVOPartitionFill fill) {
	{
		// The inner block ends the scope before the total is read, so records dropped by the
		// recheck are not counted.
		const GatherScope scope(*this, buffer);
		for (uint32_t i = 0; i < mLevels.Size(); ++i) {
			mLevels.Elem(i).GatherByPoint(buffer, fill, excluded, point, mPlane, mask);
		}
		mBiggies.GatherByPoint(buffer, fill, excluded, point, mask);
		// Globals are taken without a point test; only the mask and the excluded prop can keep one
		// out.
		mGlobals.GatherAll(buffer, fill, excluded, mask);
	}
	return buffer.GetTotalResults();
}

uint32_t KIVOPartition::GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& origin,
	const QXMetaVec3D<float>& direction, uint32_t mask, KIVOPartitionFill fill) {
	{
		const GatherScope scope(*this, buffer);
		for (uint32_t i = 0; i < mLevels.Size(); ++i) {
			mLevels.Elem(i).GatherByRay(buffer, fill, excluded, origin, direction, mask);
		}
		mBiggies.GatherByRay(buffer, fill, excluded, origin, direction, mask);
		// Globals are tested here, unlike in the other gathers: the ray test is also what gives
		// each record its key.
		mGlobals.GatherByRay(buffer, fill, excluded, origin, direction, mask);
	}
	return buffer.GetTotalResults();
}

uint32_t KIVOPartition::GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, QXBox& box, uint32_t mask,
	KIVOPartitionFill fill) {
	{
		const GatherScope scope(*this, buffer);
		// Blessed before the walk, so the levels and the biggies test the same box.
		box.Bless();
		for (uint32_t i = 0; i < mLevels.Size(); ++i) {
			mLevels.Elem(i).GatherByBox(buffer, fill, excluded, box, mPlane, mask);
		}
		// The cell's box gather takes its fill as a template argument; this turns the runtime
		// value into a constant for it.
		WithPartitionFill(fill, [&](auto constant) {
			mBiggies.GatherByBox<decltype(constant)::value>(buffer, excluded, box, mask);
		});
		mGlobals.GatherAll(buffer, fill, excluded, mask);
	}
	return buffer.GetTotalResults();
}

uint32_t KIVOPartition::GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXFrustum& frustum,
	uint32_t mask, KIVOPartitionFill fill) {
	{
		const GatherScope scope(*this, buffer);
		for (uint32_t i = 0; i < mLevels.Size(); ++i) {
			mLevels.Elem(i).GatherByFrustum(buffer, fill, excluded, frustum, mPlane, mask);
		}
		mBiggies.GatherByFrustum(buffer, fill, excluded, frustum, mask);
		mGlobals.GatherAll(buffer, fill, excluded, mask);
	}
	return buffer.GetTotalResults();
}

void KIVOPartition::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "PLANE_XY", static_cast<uint32_t>(PLANE_XY));
	state.SetField(-1, "PLANE_XZ", static_cast<uint32_t>(PLANE_XZ));
	state.SetField(-1, "PLANE_YZ", static_cast<uint32_t>(PLANE_YZ));
}

void KIVOPartition::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"clear", _clear},
		{"insertProp", _insertProp},
		{"propForPoint", _propForPoint},
		{"propForRay", _propForRay},
		{"propListForPoint", _propListForPoint},
		{"propListForRay", _propListForRay},
		{"propListForRect", _propListForRect},
		{"removeProp", _removeProp},
		{"reserveLevels", _reserveLevels},
		{"setLevel", _setLevel},
		{"setPlane", _setPlane},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

namespace {

KIVOPartitionResultBuffer& SharedBuffer() {
	// The buffer belongs to the current result depth and is reset by the next gather into it, so
	// results must be sorted and pushed before another query at this depth.
	return KIVOPartitionResultMgr::Get()->GetBuffer();
}

// The props of the results, or a script error, as unpack raises, when there
// are more than a Lua stack can take.
int PushResults(lua_State* L, KIVOPartitionResultBuffer& buffer) {
	KIVOLuaState state(L);
	if (!buffer.PushProps(state)) {
		return luaL_error(L, "too many results to push (%d)", static_cast<int>(buffer.GetTotalResults()));
	}
	// Lua takes this as the number of values returned, so it must match what was pushed.
	return static_cast<int>(buffer.GetTotalResults());
}

// The sort mode a query's arguments ask for at the index.
uint32_t ReadSortMode(KIVOLuaState& state, int index, uint32_t defaultMode) {
	// most queries pass none: no need to read an absent value
	if (state.TopIndex() < index) return defaultMode;
	return state.ReadValue<uint32_t>(index, defaultMode);
}

// The fill of a script's list query, from the sort mode at the index.
KIVOPartitionFill ScriptFill(KIVOLuaState& state, int sortIndex, uint32_t defaultMode) {
	return KIVOPartitionResultBuffer::ScriptFill(ReadSortMode(state, sortIndex, defaultMode));
}

// Sort keys from the mode and the four scales at the index; the mode.
uint32_t BuildSortKeys(KIVOLuaState& state, KIVOPartitionResultBuffer& buffer, int index, uint32_t defaultMode) {
	// most queries pass none of them: no need to read five absent values
	if (state.TopIndex() < index) {
		buffer.BuildSortKeys(defaultMode, 0.0f, 0.0f, 0.0f, 1.0f);
		return defaultMode;
	}
	const uint32_t mode = ReadSortMode(state, index, defaultMode);
	// The mode sits at the index and the scales in the four places after it: for index 5 they are
	// read from 6 to 9. Left out, the first three are 0 and the last is 1.
	buffer.BuildSortKeys(mode, state.ReadValue<float>(index + 1, 0.0f), state.ReadValue<float>(index + 2, 0.0f),
		state.ReadValue<float>(index + 3, 0.0f), state.ReadValue<float>(index + 4, 1.0f));
	return mode;
}

void SortResults(KIVOLuaState& state, KIVOPartitionResultBuffer& buffer, int index, uint32_t defaultMode) {
	// The keys must be built and sorted under one mode, so the mode read for the first is handed
	// to the second.
	buffer.Sort(BuildSortKeys(state, buffer, index, defaultMode));
}

// insertProp and removeProp: the change, then the prop's update. The
// argument's userdata keeps the prop alive past a removal's last pin.
int ChangeMembership(lua_State* L, void (KIVOPartition::*change)(KIVOProp&)) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UU");
	KIVOProp* prop = self ? state.GetLuaObject<KIVOProp>(2, true) : nullptr;
	if (!prop) return 0;
	(self->*change)(*prop);
	prop->ScheduleUpdate();
	return 0;
}

// The ray of a ray query, its direction normalized; a direction of length
// 0 (or not a number) points nowhere and finds nothing.
uint32_t GatherRay(KIVOLuaState& state, KIVOPartition& partition, KIVOPartitionResultBuffer& buffer,
	KIVOPartitionFill fill) {
	// Origin at 2 to 4 and direction at 5 to 7, which is why the sort arguments of a ray query
	// begin at 8.
	const QXMetaVec3D<float> origin = state.GetVec3D<float>(2);
	QXMetaVec3D<float> direction = state.GetVec3D<float>(5);
	const float length = direction.Length();
	// An infinite length is refused too, as scaling by its inverse could not give a unit vector.
	// Returning here skips the gather and so the buffer's reset: callers must stop at 0 and not
	// read what an earlier query left. Otherwise (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
	if (!(length > 0.0f) || !std::isfinite(length)) return 0;
	direction.Scale(1.0f / length);
	return partition.GatherByRay(buffer, nullptr, origin, direction, 0xFFFFFFFF, fill);
}

} // namespace

int KIVOPartition::_clear(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "U");
	if (!self) return 0;
	self->Clear();
	return 0;
}

int KIVOPartition::_insertProp(lua_State* L) {
	return ChangeMembership(L, &KIVOPartition::InsertProp);
}

int KIVOPartition::_removeProp(lua_State* L) {
	return ChangeMembership(L, &KIVOPartition::RemoveProp);
}

int KIVOPartition::_reserveLevels(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UN");
	if (!self) return 0;
	self->ReserveLevels(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOPartition::_setLevel(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNNNN");
	if (!self) return 0;
	// 1-based; 0 and negatives saturate to an index no level has
	const uint32_t number = state.ReadValue<uint32_t>(2, 1);
	if (number == 0) return 0;
	// A script's level 1 is index 0 here.
	self->SetLevel(number - 1, state.ReadValue<float>(3, 1.0f), state.ReadValue<uint32_t>(4, 0), state.ReadValue<uint32_t>(5, 0));
	return 0;
}

int KIVOPartition::_setPlane(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "U");
	if (!self) return 0;
	// read whole: -1 must not saturate into PLANE_XY
	const double plane = state.ReadValue<double>(2, PLANE_XY);
	// Fractions are cut off, so the upper bound lies one past the last plane. NaN fails both
	// comparisons and changes nothing; a missing argument selects PLANE_XY.
	if ((plane >= PLANE_XY) && (plane < PLANE_YZ + 1)) self->SetPlane(static_cast<uint32_t>(plane));
	return 0;
}

int KIVOPartition::_propForPoint(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNN");
	if (!self) return 0;
	// the best prop is read for its push: asking for the props helps
	KIVOPartitionResultBuffer& buffer = SharedBuffer();
	// Only x and y are required by the signature; z is the optional argument at 4, so sorting
	// starts at 5.
	if (!self->GatherByPoint(buffer, nullptr, state.GetVec3D<float>(2), 0xFFFFFFFF)) return 0;
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	BuildSortKeys(state, buffer, 5, KIVOPartitionResultBuffer::SORT_PRIORITY_ASCENDING);
	state.Push(static_cast<KIVOLuaObject*>(buffer.PickBest()));
	return 1;
}

int KIVOPartition::_propForRay(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNN");
	if (!self) return 0;
	// the best prop is read for its push: asking for the props helps
	KIVOPartitionResultBuffer& buffer = SharedBuffer();
	// No sort arguments are read: the pick works from the keys the ray test wrote, which come from
	// where the ray enters each prop's bounds.
	if (!GatherRay(state, *self, buffer, KIVOPartitionFill::WHOLE)) return 0;
	state.Push(static_cast<KIVOLuaObject*>(buffer.PickBest()));
	return 1;
}

int KIVOPartition::_propListForPoint(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNN");
	if (!self) return 0;
	KIVOPartitionResultBuffer& buffer = SharedBuffer();
	// The fill is settled before the gather, from the sort mode. Index and default must match
	// those given to SortResults, or the records would be filled for one mode and sorted by
	// another.
	const KIVOPartitionFill fill = ScriptFill(state, 5, KIVOPartitionResultBuffer::SORT_NONE);
	if (!self->GatherByPoint(buffer, nullptr, state.GetVec3D<float>(2), 0xFFFFFFFF, fill)) return 0;
	SortResults(state, buffer, 5, KIVOPartitionResultBuffer::SORT_NONE);
	return PushResults(L, buffer);
}

int KIVOPartition::_propListForRay(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNN");
	if (!self) return 0;
	KIVOPartitionResultBuffer& buffer = SharedBuffer();
	// By default the list is ordered by the keys of the ray test, so these must be in the records.
	if (!GatherRay(state, *self, buffer, ScriptFill(state, 8, KIVOPartitionResultBuffer::SORT_KEY_ASCENDING))) return 0;
	SortResults(state, buffer, 8, KIVOPartitionResultBuffer::SORT_KEY_ASCENDING);
	return PushResults(L, buffer);
}

int KIVOPartition::_propListForRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPartition* self = KIVOLogMgr::LuaSetup<KIVOPartition>(state, "UNNNN");
	if (!self) return 0;
	const QXMetaRect<float> rect = state.GetRect<float>(2);
	QXBox box;
	// The rectangle is taken as x and y with no depth, at z 0.
	box.min.Init(rect.xMin, rect.yMin, 0.0f);
	box.max.Init(rect.xMax, rect.yMax, 0.0f);
	KIVOPartitionResultBuffer& buffer = SharedBuffer();
	// The rectangle fills 2 to 5, so the mode is at 6 and its scales at 7 to 10.
	const KIVOPartitionFill fill = ScriptFill(state, 6, KIVOPartitionResultBuffer::SORT_NONE);
	if (!self->GatherByBox(buffer, nullptr, box, 0xFFFFFFFF, fill)) return 0;
	SortResults(state, buffer, 6, KIVOPartitionResultBuffer::SORT_NONE);
	return PushResults(L, buffer);
}
