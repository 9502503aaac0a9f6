/*
 * Tracks each task from its attachment until it completes, is detached or the manager is
 * destroyed. A started connection is found by its address in mTasks, while a task without one
 * waits in mFailedStarts for a main-queue turn. Both routes meet in Complete, which drops the
 * latch taken at attachment.
 */
#include "kivo-http-client/KIVOUrlMgrNSURL.h"

#include "kivo-http-client/KIVOHttpTaskNSURL.h"
#include "platform/url/PlatformMainQueue.h"
#include "platform/url/PlatformURLConnection.h"

#include <algorithm>

KIVOUrlMgrNSURL::~KIVOUrlMgrNSURL() {
	for (auto& entry : mTasks) {
		entry.second->CancelConnection();
		// The back pointer goes before LatchDrop, which ends the manager's hold on the task.
		entry.second->mManager = nullptr;
		entry.second->LatchDrop();
	}
	for (KIVOHttpTaskNSURL* task : mFailedStarts) {
		task->mManager = nullptr;
		task->LatchDrop();
	}
	mTasks.clear();
	mFailedStarts.clear();
}

void KIVOUrlMgrNSURL::AttachTask(KIVOHttpTaskNSURL& task) {
	PlatformURLConnection* connection = task.GetConnection();
	if (!connection) return;
	task.LatchRetain();
	task.mManager = this;
	mTasks[connection] = &task;
}

void KIVOUrlMgrNSURL::AttachFailedStart(KIVOHttpTaskNSURL& task) {
	task.LatchRetain();
	task.mManager = this;
	mFailedStarts.push_back(&task);
	// One turn is queued per failed start and completes one task. The manager is looked up again
	// because it may be gone by then.
	PlatformMainQueue::Dispatch([] {
		if (KIVOUrlMgrNSURL* manager = Find()) manager->CompleteFailedStarts(1);
	});
}

void KIVOUrlMgrNSURL::DetachTask(KIVOHttpTaskNSURL& task) {
	auto found = mTasks.find(task.GetConnection());
	// A task without a connection looks up null, a key AttachTask never stores.
	if (found != mTasks.end() && found->second == &task) mTasks.erase(found);
	mFailedStarts.erase(std::remove(mFailedStarts.begin(), mFailedStarts.end(), &task), mFailedStarts.end());
	task.mManager = nullptr;
}

KIVOHttpTaskNSURL* KIVOUrlMgrNSURL::TaskOf(PlatformURLConnection& connection) {
	auto found = mTasks.find(&connection);
	return found == mTasks.end() ? nullptr : found->second;
}

void KIVOUrlMgrNSURL::ReceiveResponse(PlatformURLConnection& connection, uint32_t status,
	const std::vector<PlatformURLResponse::HeaderField>& headers, int32_t expected) {
	if (KIVOHttpTaskNSURL* task = TaskOf(connection)) task->StoreResponse(status, headers, expected);
}

void KIVOUrlMgrNSURL::ReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length) {
	if (KIVOHttpTaskNSURL* task = TaskOf(connection)) task->ReceiveBytes(bytes, length);
}

void KIVOUrlMgrNSURL::FinishConnection(PlatformURLConnection& connection, bool failed) {
	auto found = mTasks.find(&connection);
	if (found == mTasks.end()) return;
	KIVOHttpTaskNSURL* task = found->second;
	// The entry goes first: completing runs the script's callback, which may change this map.
	mTasks.erase(found);
	Complete(*task, failed);
}

void KIVOUrlMgrNSURL::CompleteFailedStarts(size_t count) {
	// Tasks detached in the meantime can leave fewer entries than queued turns.
	for (; count > 0 && !mFailedStarts.empty(); --count) {
		KIVOHttpTaskNSURL* task = mFailedStarts.front();
		mFailedStarts.erase(mFailedStarts.begin());
		Complete(*task, true);
	}
}

void KIVOUrlMgrNSURL::Complete(KIVOHttpTaskNSURL& task, bool failed) {
	// Cleared before the callback, so a transfer started from it keeps the manager it sets.
	task.mManager = nullptr;
	task.DropLatchAndComplete([&task, failed] { task.CompleteNSURLTransfer(failed); });
}
