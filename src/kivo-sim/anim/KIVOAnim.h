#ifndef KIVO_ANIM_H
#define KIVO_ANIM_H

#include "kivo-sim/anim/KIVOAnimCurveBase.h"
#include "kivo-sim/anim/KIVOTimer.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// One curve played onto one attribute: set to the curve's value, or, when
// relative, moved by the curve's change.
class KIVOAnimLink {
public:
	KIVOLuaSharedPtr<KIVOAnimCurveBase> mCurve;
	KIVOLuaSharedPtr<KIVONode> mTarget;
	uint32_t mAttrID = NULL_ATTR_ID;
	bool mRelative = false;
};

// A timer that plays animation curves onto node attributes: each step the
// timer moves its time, then every link applies its curve at the new time
// (or its change since the old one). The span grows to the longest curve.
class KIVOAnim : public KIVOTimer {
public:
	// Far more than any animation has, and few enough to allocate.
	static const uint32_t kMaxLinks = 1u << 20;

	KIVOAnim();
	~KIVOAnim() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAnim"; }
	void OnStep(float step) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Applies every link between two times; equal times apply the absolute
	// links at that time and leave the relative ones alone.
	void Apply(float t0, float t1);
	// A count past kMaxLinks is logged and changes nothing.
	bool ReserveLinks(uint32_t count);
	// Ignored for an index past the links, a missing curve or target, or a
	// target without the attribute.
	void SetLink(uint32_t index, KIVOAnimCurveBase* curve, KIVONode* target, uint32_t attrID, bool relative);
	float GetLength() const { return mLength; }
	void ReleaseLinks();
	void Clear();

	static void RegisterLuaType();

private:
	static int _apply(lua_State* L);
	static int _getLength(lua_State* L);
	static int _reserveLinks(lua_State* L);
	static int _setLink(lua_State* L);

	float mLength = 0.0f;
	QXLeanArray<KIVOAnimLink> mLinks;
};

#endif
