#ifndef KIVO_PARTITION_CELL_H
#define KIVO_PARTITION_CELL_H

#include "qx-util/QXBox.h"
#include "qx-util/QXLeanList.h"
#include "qx-util/QXMetaVec3D.h"

#include <cstdint>

class KIVOPartitionLevel;
class KIVOPartitionResultBuffer;
class KIVOProp;
class QXFrustum;

// The props filed in one cell of a level, or in one of a partition's lists,
// linked through the props' own links so filing allocates nothing.
class KIVOPartitionCell {
public:
	KIVOPartitionCell() {}
	~KIVOPartitionCell() {}

	KIVOPartitionCell(const KIVOPartitionCell&) = delete;
	KIVOPartitionCell& operator=(const KIVOPartitionCell&) = delete;

	// A prop already here keeps its place.
	void Insert(KIVOProp& prop);
	void Remove(KIVOProp& prop);
	// Takes every prop out of its partition.
	void Clear();
	void MoveAllTo(KIVOPartitionCell& target, KIVOPartitionLevel* level);
	void ScheduleAll();

	void GatherAll(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, uint32_t mask);
	void GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& point, uint32_t mask);
	void GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXBox& box, uint32_t mask);
	void GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXFrustum& frustum, uint32_t mask);
	void GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& origin,
		const QXMetaVec3D<float>& direction, uint32_t mask);

	uint32_t Count() const { return mProps.Count(); }
	bool Holds(const KIVOProp& prop) const;

private:
	static bool Accepts(const KIVOProp& prop, const KIVOProp* excluded, uint32_t mask);

	QXLeanList<KIVOProp*> mProps;
};

#endif
