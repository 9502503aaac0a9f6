/*
 * Turns the main thread's loop in a fixed order, blocks, transfers, then delegate reports, so a
 * load started by a block gets its first network work in the same turn.
 */
#include "platform/url/PlatformMainQueue.h"

#include "platform/url/PlatformURLLoader.h"

#include <deque>

namespace {

struct MainQueue {
	std::deque<PlatformMainQueue::Block> blocks;
	bool inTurn = false;
};

MainQueue& Queue() {
	static MainQueue queue;
	return queue;
}

} // namespace

void PlatformMainQueue::Dispatch(Block block) {
	if (block) Queue().blocks.push_back(std::move(block));
}

void PlatformMainQueue::RunPending(int waitMilliseconds) {
	MainQueue& queue = Queue();
	if (queue.inTurn) return;
	queue.inTurn = true;

	// Swapped out first, so a block that dispatches another adds to the next turn and cannot keep
	// this loop going.
	std::deque<Block> blocks;
	blocks.swap(queue.blocks);
	for (Block& block : blocks) block();

	PlatformURLLoader& loader = PlatformURLLoader::Get();
	const bool moreReady = !queue.blocks.empty() || loader.HasEvents();
	loader.Perform(moreReady ? 0 : waitMilliseconds);
	loader.DeliverEvents();

	queue.inTurn = false;
}

bool PlatformMainQueue::HasPendingWork() {
	const PlatformURLLoader& loader = PlatformURLLoader::Get();
	return !Queue().blocks.empty() || loader.HasRunningLoads() || loader.HasEvents();
}
