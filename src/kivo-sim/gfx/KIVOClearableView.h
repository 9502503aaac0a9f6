#ifndef KIVO_CLEARABLE_VIEW_H
#define KIVO_CLEARABLE_VIEW_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "qx-util/color/QXColorVec.h"

#include <cstdint>

class KIVONode;

// Clears the bound target: colour from a packed colour or a colour node's
// final colour, and depth when asked. Frame buffers and layers share it.
class KIVOClearableView : public virtual KIVOLuaObject {
public:
	KIVOClearableView();
	~KIVOClearableView() override;

	void FillInterfaceTable(KIVOLuaState& state) override;

	void ClearBuffers();
	// A colour node, or null.
	void SetClearColorNode(KIVONode* node);
	void SetClearColor(uint32_t packed) { mClearColor = packed; }
	void SetClearFlags(uint32_t flags) { mClearFlags = flags; }
	uint32_t GetClearFlags() const { return mClearFlags; }
	uint32_t GetClearColor() const { return mClearColor; }

protected:
	static int _setClearColor(lua_State* L);
	static int _setClearDepth(lua_State* L);

	uint32_t mClearFlags;
	uint32_t mClearColor = 0;
	KIVOLuaSharedPtr<KIVONode> mClearColorNode;
};

#endif
