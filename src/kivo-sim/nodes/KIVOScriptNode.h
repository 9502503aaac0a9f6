#ifndef KIVO_SCRIPT_NODE_H
#define KIVO_SCRIPT_NODE_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-sim/nodes/KIVONode.h"

// A node whose float attributes and update work come from a script. Its
// attribute ids are plain indices: only the index part of an id is read.
class KIVOScriptNode : public KIVONode {
public:
	// The index part of an id has 16 bits: no further attribute can be named.
	static constexpr uint32_t kMaxAttrs = ATTR_INDEX_MASK + 1;

	KIVOScriptNode();
	~KIVOScriptNode() override;

	void OnNodeUpdate() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOScriptNode"; }
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// count values, all 0; earlier values are lost.
	void ReserveAttrs(uint32_t count);
	uint32_t AttrCount() const { return mAttrCount; }
	// The value the id's index names; null past the reserved count.
	float* FindAttr(uint32_t attrID) {
		const uint32_t index = attrID & ATTR_INDEX_MASK;
		return index < mAttrCount ? &mAttrValues[index] : nullptr;
	}

	static void RegisterLuaType();

private:
	static int _reserveAttrs(lua_State* L);
	static int _setCallback(lua_State* L);

	// A node's few values sit in the node itself, so pulling them reads no
	// other allocation; more go to the heap.
	static constexpr uint32_t kInlineAttrs = 3;

	KIVOLuaMemberRef mCallback;
	float* mAttrValues = mInlineAttrs;
	uint32_t mAttrCount = 0;
	float mInlineAttrs[kInlineAttrs] = {};
};

#endif
