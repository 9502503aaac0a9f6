#ifndef KIVO_PARTITION_H
#define KIVO_PARTITION_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/scene/KIVOPartitionCell.h"
#include "kivo-sim/scene/KIVOPartitionLevel.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>
#include <vector>

class KIVOPartitionResultBuffer;
class QXFrustum;

// The spatial index of props: levels of loose grids, each with its own cell
// size, and three lists for what no level holds (empty bounds, global
// bounds, too big for every level). A prop is re-filed whenever its bounds
// are updated; queries fill the context's result buffer.
class KIVOPartition : public virtual KIVOLuaObject {
public:
	enum : uint32_t {
		PLANE_XY = QXBox::PLANE_XY,
		PLANE_XZ = QXBox::PLANE_XZ,
		PLANE_YZ = QXBox::PLANE_YZ,
	};

	KIVOPartition();
	~KIVOPartition() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOPartition"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void InsertProp(KIVOProp& prop);
	void RemoveProp(KIVOProp& prop);
	// For a filed prop whose userdata reference was made or dropped, or
	// whose userdata was collected, while the partition gathers: held until
	// the gathers end, when their records of it renew their copy of the
	// reference or, once the prop was collected, go. False when not held.
	bool HoldWhileGathering(KIVOProp& prop);
	void RefileProp(KIVOProp& prop, uint32_t status);
	void AssignPriority(KIVOProp& prop);
	void Clear();
	// Scripts ask for a few levels; more than this many change nothing
	// instead of asking for gigabytes.
	static constexpr uint32_t MAX_LEVELS = 0xFFFF;
	// The levels and the plane are what a gather walks: while one runs (a
	// script it calls asks for a change) these log and change nothing.
	void ReserveLevels(uint32_t count);
	// An index outside the reserved levels changes nothing.
	void SetLevel(uint32_t index, float cellSize, uint32_t width, uint32_t height);
	// A number naming no plane changes nothing.
	void SetPlane(uint32_t plane);
	bool IsGathering() const { return mGathers != 0; }
	uint32_t GetPlane() const { return mPlane; }

	bool IsInGlobals(const KIVOProp& prop) const { return mGlobals.Holds(prop); }
	bool IsInEmpties(const KIVOProp& prop) const { return mEmpties.Holds(prop); }
	bool IsInBiggies(const KIVOProp& prop) const { return mBiggies.Holds(prop); }
	uint32_t GetTotalLevels() const { return mLevels.Size(); }
	const KIVOPartitionLevel& GetLevel(uint32_t index) const { return mLevels.Elem(index); }

	// Each gather fills the buffer given, each record as the fill asks; the
	// scripts it calls (a script deck's bounds) run one result depth deeper,
	// so their own queries fill another buffer.
	uint32_t GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& point,
		uint32_t mask, KIVOPartitionFill fill = KIVOPartitionFill::WHOLE);
	uint32_t GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXMetaVec3D<float>& origin,
		const QXMetaVec3D<float>& direction, uint32_t mask, KIVOPartitionFill fill = KIVOPartitionFill::WHOLE);
	// Blesses the caller's box first.
	uint32_t GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, QXBox& box, uint32_t mask,
		KIVOPartitionFill fill = KIVOPartitionFill::WHOLE);
	uint32_t GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOProp* excluded, const QXFrustum& frustum,
		uint32_t mask, KIVOPartitionFill fill = KIVOPartitionFill::WHOLE);

private:
	class GatherScope;

	static int _clear(lua_State* L);
	static int _insertProp(lua_State* L);
	static int _propForPoint(lua_State* L);
	static int _propForRay(lua_State* L);
	static int _propListForPoint(lua_State* L);
	static int _propListForRay(lua_State* L);
	static int _propListForRect(lua_State* L);
	static int _removeProp(lua_State* L);
	static int _reserveLevels(lua_State* L);
	static int _setLevel(lua_State* L);
	static int _setPlane(lua_State* L);

	void MoveAllToEmpties();
	void ScheduleEmpties();
	// False, with a log line, while the partition gathers.
	bool MayRebuild(const char* change);
	// The records of props that left while the buffer was filled go; what
	// stays of the props to recheck has their userdata reference as it is now.
	void RecheckRecords(KIVOPartitionResultBuffer& buffer);
	void ReleasePropsToRecheck();
	void HoldForRecheck(KIVOProp& prop);

	QXLeanArray<KIVOPartitionLevel> mLevels;
	KIVOPartitionCell mEmpties;
	KIVOPartitionCell mGlobals;
	KIVOPartitionCell mBiggies;
	int32_t mPriorityCounter = 0;
	uint32_t mPlane = PLANE_XY;
	// gathers of this partition running now, nested ones included
	uint32_t mGathers = 0;
	// Props a script took out while a gather ran (its tests and expansions
	// run scripts), or whose userdata reference changed or was collected
	// then (the id may be handed to another userdata): held, so the records
	// naming them point at no freed prop, until the gathers are over and
	// have dropped or renewed those records.
	std::vector<KIVOProp*> mPropsToRecheck;
};

#endif
