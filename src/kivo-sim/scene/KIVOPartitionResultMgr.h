#ifndef KIVO_PARTITION_RESULT_MGR_H
#define KIVO_PARTITION_RESULT_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/RTTIBase.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// The context's result buffers: queries fill the one of the current depth.
// A layer walking its results draws one depth deeper, so a layer drawn as
// one of its props, or a query run while it draws, fills another buffer
// than the one being walked. Each depth keeps its buffer frame after frame.
class KIVOPartitionResultMgr : public KIVOGlobalClass<KIVOPartitionResultMgr, RTTIBase> {
public:
	KIVOPartitionResultMgr();
	~KIVOPartitionResultMgr() override {}

	const char* TypeName() const override { return "KIVOPartitionResultMgr"; }

	KIVOPartitionResultBuffer& GetBuffer() { return *mBuffers[mDepth]; }
	uint32_t GetDepth() const { return mDepth; }
	// False, staying at the depth, when no buffer can be had for the next.
	bool PushDepth() {
		if (mDepth + 1 >= mBuffers.size()) return PushNewDepth();
		++mDepth;
		return true;
	}
	void PopDepth();
	// Counts layer draws, so a layer sees that one ran inside its own and
	// left its state in the device.
	void NoteLayerDraw() { ++mLayerDraws; }
	uint32_t GetLayerDraws() const { return mLayerDraws; }

private:
	bool PushNewDepth();

	std::vector<std::unique_ptr<KIVOPartitionResultBuffer>> mBuffers;
	uint32_t mDepth = 0;
	uint32_t mLayerDraws = 0;
};

#endif
