#ifndef KIVO_EASE_DRIVER_H
#define KIVO_EASE_DRIVER_H

#include "kivo-sim/anim/KIVOTimer.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// One attribute moved by a driver. A plain link (no source) adds mV1 in
// total; a source link brings its destination from mV0, its value when the
// link was set, to the source attribute's latest value mV1.
class KIVOEaseDriverLink {
public:
	KIVOLuaSharedPtr<KIVONode> mSource;
	uint32_t mSourceAttrID = NULL_ATTR_ID;
	KIVOLuaSharedPtr<KIVONode> mDest;
	uint32_t mDestAttrID = NULL_ATTR_ID;
	float mV0 = 0.0f;
	float mV1 = 0.0f;
	uint32_t mMode = 0;
	// The destination's own float field when adding to it directly gives
	// what its HandleAttrOp would; null sends the change through the node.
	float* mDestField = nullptr;
};

// An attribute of a move method and the change it gets when the script
// leaves its argument out.
struct KIVOEaseMoveArg {
	uint32_t mAttrID;
	float mDefaultChange;
};

// An attribute of a seek method, its value now and the goal it gets when the
// script leaves its argument out.
struct KIVOEaseSeekArg {
	uint32_t mAttrID;
	float mCurrent;
	float mDefaultGoal;
};

// A timer that moves node attributes along an ease curve over its span. Each
// step adds the difference between the eased positions before and after the
// step, so drivers, attribute links and scripts can act on one attribute
// together. Every move and seek method makes one: fill the links (the
// parsers, or ReserveLinks and SetLink), SetSpan with the length, Start.
class KIVOEaseDriver : public KIVOTimer {
public:
	// Far more than any move needs, and few enough to allocate.
	static const uint32_t kMaxLinks = 1u << 20;

	KIVOEaseDriver();
	~KIVOEaseDriver() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOEaseDriver"; }
	void OnStep(float step) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Releases the nodes of the links there were, then makes count empty ones.
	// A count past kMaxLinks is logged and changes nothing.
	bool ReserveLinks(uint32_t count);
	// A plain link; ignored for an index past the links or a missing node.
	void SetLink(uint32_t index, KIVONode* dest, uint32_t destAttrID, float change, uint32_t mode);
	// A source link; ignored for an index past the links or a missing node.
	void SetLink(uint32_t index, KIVONode* dest, uint32_t destAttrID, KIVONode* source, uint32_t sourceAttrID,
		uint32_t mode);
	// The most arguments a move or seek method eases (loc, rot and scl).
	static const uint32_t MAX_PARSED_ARGS = 9;
	// The changes are read from the stack from `first` on, one per argument,
	// and only those that are not 0 get a link; answers how many did. The
	// reads and the links can raise a Lua error (a mismatch's message, a
	// pin): the arguments and the values read live in fixed arrays, as no
	// heap memory may be held across them.
	uint32_t ParseMoveArgs(KIVOLuaState& state, int first, KIVONode& target, uint32_t mode,
		const KIVOEaseMoveArg* args, uint32_t count);
	// The same, with goals read from the stack; a goal already reached gets
	// no link.
	uint32_t ParseSeekArgs(KIVOLuaState& state, int first, KIVONode& target, uint32_t mode,
		const KIVOEaseSeekArg* args, uint32_t count);

	// A new driver, pushed at once (made as KIVOLuaObject::PushNew makes
	// it): only the stack keeps it alive until the action tree pins it.
	static KIVOEaseDriver* PushNew(KIVOLuaState& state);

	// Pushes a started driver that adds change to one attribute over length:
	// what moveAttr and seekAttr make. Returns 1, the count of results.
	static int PushMove(KIVOLuaState& state, KIVONode& target, uint32_t attrID, float change, float length,
		uint32_t mode);

	// Gives the driver the span 0 to length, starts it and pushes it: the
	// one result of an eased move or seek method.
	int StartAndPush(KIVOLuaState& state, float length);

	uint32_t LinkCount() const { return mLinks.Size(); }
	const KIVOEaseDriverLink& GetLink(uint32_t index) const { return mLinks[index]; }


	static void RegisterLuaType();

private:
	static int _reserveLinks(lua_State* L);
	static int _setLink(lua_State* L);

	void ReleaseLinks();
	uint32_t MakeLinks(KIVONode& target, uint32_t mode, const uint32_t* attrIDs, const float* changes,
		uint32_t count);
	float SourceLinkChange(KIVOEaseDriverLink& link, float c0, float t0, float c1, float t1);

	QXLeanArray<KIVOEaseDriverLink> mLinks;
};

#endif
