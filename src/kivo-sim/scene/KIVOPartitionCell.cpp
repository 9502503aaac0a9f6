#include "kivo-sim/scene/KIVOPartitionCell.h"

#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/QXFloat.h"
#include "qx-util/QXFrustum.h"
#include "qx-util/QXIntersection.h"

void KIVOPartitionCell::Insert(KIVOProp& prop) {
	if (prop.mCell == this) return;
	if (prop.mCell) prop.mCell->Remove(prop);
	mProps.PushBack(prop.mCellLink);
	prop.mCell = this;
}

void KIVOPartitionCell::Remove(KIVOProp& prop) {
	if (prop.mCell != this) return;
	mProps.Remove(prop.mCellLink);
	prop.mCell = nullptr;
}

bool KIVOPartitionCell::Holds(const KIVOProp& prop) const {
	return prop.mCell == this;
}

void KIVOPartitionCell::Clear() {
	// the removal may free the prop (its partition held the last pin), so the
	// head is read again each time
	while (QXLeanLink<KIVOProp*>* link = mProps.Head()) {
		KIVOProp& prop = *link->Data();
		if (prop.mPartition) {
			prop.MoveToPartition(nullptr);
		} else {
			Remove(prop);
		}
	}
}

void KIVOPartitionCell::MoveAllTo(KIVOPartitionCell& target, KIVOPartitionLevel* level) {
	if (&target == this) return;
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		prop.mCell = &target;
		prop.mLevel = level;
	}
	target.mProps.Join(target.mProps, mProps);
}

void KIVOPartitionCell::ScheduleAll() {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		link->Data()->ScheduleUpdate();
	}
}

bool KIVOPartitionCell::Accepts(const KIVOProp& prop, const KIVOProp* excluded, uint32_t mask) {
	if (&prop == excluded) return false;
	return (mask == 0) || ((prop.mMask & mask) != 0);
}

void KIVOPartitionCell::GatherAll(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, uint32_t mask) {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		if (Accepts(prop, excluded, mask)) prop.PushPartitionResults(buffer, 0);
	}
}

void KIVOPartitionCell::GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& point,
	uint32_t mask) {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		if (!Accepts(prop, excluded, mask) || !prop.mBounds.Contains(point)) continue;
		if (prop.Inside(point, 0.0f)) prop.PushPartitionResults(buffer, 0);
	}
}

void KIVOPartitionCell::GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXBox& box, uint32_t mask) {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		if (Accepts(prop, excluded, mask) && prop.mBounds.Overlap(box)) prop.PushPartitionResults(buffer, 0);
	}
}

void KIVOPartitionCell::GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXFrustum& frustum,
	uint32_t mask) {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		if (Accepts(prop, excluded, mask) && !frustum.CullsBox(prop.mBounds)) prop.PushPartitionResults(buffer, 0);
	}
}

void KIVOPartitionCell::GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& origin,
	const QXMetaVec3D<float>& direction, uint32_t mask) {
	for (QXLeanLink<KIVOProp*>* link = mProps.Head(); link; link = link->Next()) {
		KIVOProp& prop = *link->Data();
		if (!Accepts(prop, excluded, mask)) continue;
		float entry = 0.0f;
		if (QXIntersection::RayHitsBox(prop.mBounds, origin, direction, entry) == 0) {
			prop.PushPartitionResults(buffer, QXFloat::FloatToIntKey(entry));
		}
	}
}
