#include "kivo-core/RTTIRecord.h"

#include "qx-base/QXAssert.h"

void RTTIRecord::AppendLink(RTTILinkBase* link) {
	// a class with more linked bases than the record holds must not corrupt it
	QX_ASSERT(mLinkCount < kMaxLinks);
	mLinks[mLinkCount++] = link;
}

void RTTIRecord::BuildCastTable(void* object) {
	if (mCastTableBuilt) return;
	CollectCasts(this, object, 0);
	mCastTableBuilt = true;
}

void RTTIRecord::CollectCasts(RTTIRecord* record, void* address, int32_t offset) {
	if (record != this) {
		for (uint32_t i = 0; i < mCastCount; ++i) {
			// first path wins; its bases were collected on that visit
			if (mCastTargets[i] == record) return;
		}
		// more distinct ancestors than the table holds must not overflow it
		QX_ASSERT(mCastCount < kMaxCasts);
		mCastTargets[mCastCount] = record;
		mCastOffsets[mCastCount] = offset;
		++mCastCount;
	}

	for (uint32_t i = 0; i < record->mLinkCount; ++i) {
		RTTILinkBase* link = record->mLinks[i];
		const int32_t baseOffset = link->BaseOffset(address);
		CollectCasts(link->mTarget, static_cast<char*>(address) + baseOffset, offset + baseOffset);
	}
}
