/*
 * Keeps one result buffer per nesting depth, made when that depth is first entered and kept after
 * PopDepth for the next time.
 */
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"

#include <new>

KIVOPartitionResultMgr::KIVOPartitionResultMgr() {
	mBuffers.emplace_back(new KIVOPartitionResultBuffer());
}

bool KIVOPartitionResultMgr::PushNewDepth() {
	KIVOPartitionResultBuffer* buffer = new (std::nothrow) KIVOPartitionResultBuffer();
	if (!buffer) return false;
	mBuffers.emplace_back(buffer);
	++mDepth;
	return true;
}

void KIVOPartitionResultMgr::PopDepth() {
	if (mDepth > 0) --mDepth;
}
