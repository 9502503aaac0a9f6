#ifndef KIVO_ANIM_CURVE_BASE_H
#define KIVO_ANIM_CURVE_BASE_H

#include "kivo-sim/nodes/KIVONode.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// One key of a curve: its time, and how the way to the next key is shaped.
struct KIVOAnimKey {
	float mTime;
	uint32_t mMode;   // ease type of the way to the next key
	float mWeight;    // 1 the full ease shape, 0 a straight line

	bool operator<(const KIVOAnimKey& other) const { return mTime < other.mTime; }
};

// Where a time falls among the keys.
struct KIVOAnimSpan {
	uint32_t mKeyID;  // the key at or before the time
	float mTime;      // fraction of the way to the next key; 0 on the key itself
	float mCycle;     // whole curve lengths to add (APPEND only)
};

// A node that maps its time attribute to its value attribute through keys.
// Keys stay in the order scripts set them; every search assumes their times
// ascend. The concrete kinds hold one sample per key in their value type.
class KIVOAnimCurveBase : public virtual KIVONode {
public:
	typedef KIVONodeAttr<KIVOAnimCurveBase> KIVOAnimCurveBaseAttr;

	enum : uint32_t {
		ATTR_TIME = 0,
		ATTR_VALUE = 1,
	};

	enum : uint32_t {
		CLAMP = 0,
		WRAP = 1,
		MIRROR = 2,
		APPEND = 3,
	};

	static const uint32_t NO_KEY = 0xFFFFFFFF;
	// More keys than any curve is drawn with, and few enough that the keys
	// and samples of any kind stay well below a gigabyte.
	static const uint32_t kMaxKeys = 1u << 24;

	KIVOAnimCurveBase();
	~KIVOAnimCurveBase() override;

	// Writes the value at the time into the record: the kind's zero value
	// without keys.
	void GetValue(KIVOAttrOp& attrOp, float time) const;
	// Writes the change from time0 to time1: zero when the times are equal
	// or there are fewer than two keys.
	void GetDelta(KIVOAttrOp& attrOp, float time0, float time1) const;

	// count keys and samples, all zero; the old ones are gone. A count that
	// is refused or cannot be allocated is logged and changes nothing.
	bool ReserveKeys(uint32_t count);
	void SetKey(uint32_t index, float time, uint32_t mode, float weight);
	const KIVOAnimKey& GetKey(uint32_t id) const;
	uint32_t GetKeyCount() const { return mKeys.Size(); }
	float GetLength() const;
	// The key at or before the time, without wrapping; NO_KEY before the
	// first key or after the last. Needs a key.
	uint32_t FindKeyID(float time) const;
	float WrapTime(float time, float& cycle) const;
	// Needs a key.
	KIVOAnimSpan GetSpan(float time) const;
	float GetTime() const { return mTime; }
	uint32_t GetWrapMode() const { return mWrapMode; }
	void SetWrapMode(uint32_t mode) { mWrapMode = mode; }

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	// Debug line of the curve; only the scalar kind draws.
	virtual void DrawCurve(uint32_t resolution) { (void)resolution; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

protected:
	virtual void ApplyAttrToValue(KIVOAttrOp& attrOp, uint32_t op) = 0;
	virtual void SampleDelta(KIVOAttrOp& attrOp, const KIVOAnimSpan& span0, const KIVOAnimSpan& span1) const = 0;
	virtual void SampleValue(KIVOAttrOp& attrOp, const KIVOAnimSpan& span) const = 0;
	virtual void SampleZero(KIVOAttrOp& attrOp) const = 0;
	// count zero samples in place of the old ones; false, with the old ones
	// kept, when they cannot be allocated.
	virtual bool ReserveSamples(uint32_t count) = 0;

	// The head of every curve's setKey(index, time, sample..., mode, weight):
	// sets the key's time, ease mode and weight, which follow the sample's
	// sampleWidth numbers, and gives its index for the sample. False, with
	// the index refused in the log, when there is no such key.
	bool SetKeyFromLua(KIVOLuaState& state, uint32_t sampleWidth, uint32_t& index);

	static int _getLength(lua_State* L);
	static int _reserveKeys(lua_State* L);
	static int _setWrapMode(lua_State* L);

	QXLeanArray<KIVOAnimKey> mKeys;
	float mTime = 0.0f;
	uint32_t mWrapMode = CLAMP;
};

#endif
