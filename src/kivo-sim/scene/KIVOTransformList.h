#ifndef KIVO_TRANSFORM_LIST_H
#define KIVO_TRANSFORM_LIST_H

#include "kivo-sim/gfx/KIVOMatrixList.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class KIVOTransform;

// Slots of transforms whose world matrices users read when they need them
// (a shader's matrix palette). Every filled slot pins its transform once,
// so a transform in two slots stays held until both let it go.
class KIVOTransformList : public virtual KIVONode, public KIVOMatrixList {
public:
	// Far more than a matrix palette holds, and few enough to allocate.
	static const uint32_t kMaxSlots = 1u << 20;

	KIVOTransformList();
	~KIVOTransformList() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTransformList"; }
	// Only the list's own methods: it publishes no node methods or constants.
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Null for an empty slot or an index past the slots.
	KIVOTransform* GetTransform(uint32_t index) const;
	uint32_t Size() const { return mTransforms.Size(); }
	// The slots' world matrices, for a shader's palette.
	uint32_t GetMatrixCount() const override { return Size(); }
	const QXMetaAffine3D<float>* GetMatrix(uint32_t index) const override;
	// count empty slots in place of the old ones (whose pins go), each with a
	// new transform when asked. A count past kMaxSlots is logged and ignored.
	void ReserveTransforms(uint32_t count, bool makeTransforms);
	// Ignored for an index past the slots.
	void SetTransform(uint32_t index, KIVOTransform* transform);

private:
	static int _getTransform(lua_State* L);
	static int _reserve(lua_State* L);
	static int _setTransform(lua_State* L);

	void ReleaseTransforms();

	QXLeanArray<KIVOTransform*> mTransforms;
};

#endif
