#ifndef RTTI_RECORD_H
#define RTTI_RECORD_H

#include "kivo-core/RTTILink.h"

#include <cstdint>

// The type record of one class: its linked bases, filled by the first
// construction, and the cast table flattened from them on the first cast.
class RTTIRecord {
public:
	static const uint32_t kMaxLinks = 16;
	static const uint32_t kMaxCasts = 16;

	template <typename T>
	static RTTIRecord* Get() {
		static RTTIRecord record;
		return &record;
	}

	template <typename T, typename Base>
	void AddLink() {
		if (mSealed) return;
		RTTILinkBase* link = RTTILink<T, Base>::Get();
		link->mTarget = Get<Base>();
		AppendLink(link);
	}

	void Seal() { mSealed = true; }

	// object is the address recorded with this record; null when target is not reachable.
	void* CastTo(RTTIRecord* target, void* object) {
		if (target == this) return object;
		if (!mCastTableBuilt) BuildCastTable(object);
		for (uint32_t i = 0; i < mCastCount; ++i) {
			if (mCastTargets[i] == target) return static_cast<char*>(object) + mCastOffsets[i];
		}
		return nullptr;
	}

	uint32_t LinkCount() const { return mLinkCount; }
	uint32_t CastCount() const { return mCastCount; }
	bool IsCastTableBuilt() const { return mCastTableBuilt; }

private:
	// constant: each class's record is ready before any code runs, with no guard to test on each lookup
	constexpr RTTIRecord() = default;
	RTTIRecord(const RTTIRecord&) = delete;
	RTTIRecord& operator=(const RTTIRecord&) = delete;

	void AppendLink(RTTILinkBase* link);
	void BuildCastTable(void* object);
	void CollectCasts(RTTIRecord* record, void* address, int32_t offset);

	RTTILinkBase* mLinks[kMaxLinks] = {};
	uint32_t mLinkCount = 0;
	bool mSealed = false;

	RTTIRecord* mCastTargets[kMaxCasts] = {};
	uint32_t mCastCount = 0;
	int32_t mCastOffsets[kMaxCasts] = {};
	bool mCastTableBuilt = false;
};

#endif
