#ifndef KIVO_COLOR_H
#define KIVO_COLOR_H

#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/color/QXColorVec.h"

#include <cstdint>

// A node holding one colour and publishing a final colour: its own times an
// inherited one plus an added one, both through attribute links, so a tree
// of colours tints and fades together. Only attribute operations clamp.
class KIVOColor : public virtual KIVONode {
public:
	typedef KIVONodeAttr<KIVOColor> KIVOColorAttr;

	enum : uint32_t {
		ATTR_R_COL,
		ATTR_G_COL,
		ATTR_B_COL,
		ATTR_A_COL,
		ADD_COLOR,
		INHERIT_COLOR,
		COLOR_TRAIT,
		TOTAL_ATTR,
	};

	KIVOColor();
	~KIVOColor() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOColor"; }
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void OnNodeUpdate() override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	QXColorVec GetFinalColor() const { return mFinalColor; }
	const QXColorVec& GetColor() const { return mColor; }
	void SetColor(const QXColorVec& color) { mColor = color; }

protected:
	static int _moveColor(lua_State* L);
	static int _seekColor(lua_State* L);
	static int _setColor(lua_State* L);
	static int _setParent(lua_State* L);

	QXColorVec mColor {1, 1, 1, 1};
	QXColorVec mFinalColor {1, 1, 1, 1};
};

#endif
