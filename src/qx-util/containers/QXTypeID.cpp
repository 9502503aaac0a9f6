#include "qx-util/containers/QXTypeID.h"

#include <atomic>

uint32_t QXTypeIDBase::GetUniqueID() {
	// Atomic because worker threads may be the first to ask for a type's id.
	static std::atomic<uint32_t> counter(1);
	return counter.fetch_add(1);
}
