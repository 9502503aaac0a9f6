#include "kivo-http-client/KIVOUrlMgrCurl.h"

#include "kivo-http-client/KIVOHttpTaskCurl.h"
#include "platform/curl/PlatformCurl.h"
#include "qx-vfs/QXLogOut.h"

#include <algorithm>

namespace {

void ReportMultiError(CURLMcode result) {
	if (result != CURLM_OK) QXLogOut::Print("%s\n", PlatformCurl()->multi_strerror(result));
}

} // namespace

KIVOUrlMgrCurl::KIVOUrlMgrCurl() {
	// the multi handle comes with the first transfer: a game that makes none
	// never loads libcurl
}

KIVOUrlMgrCurl::~KIVOUrlMgrCurl() {
	for (auto& entry : mTasks) {
		if (mMultiHandle) PlatformCurl()->multi_remove_handle(mMultiHandle, entry.first);
		entry.second->mManager = nullptr;
		entry.second->LatchDrop();
	}
	for (KIVOHttpTaskCurl* task : mFailedStarts) {
		task->mManager = nullptr;
		task->LatchDrop();
	}
	mTasks.clear();
	mFailedStarts.clear();
	if (mMultiHandle) PlatformCurl()->multi_cleanup(mMultiHandle);
}

void KIVOUrlMgrCurl::AttachTask(KIVOHttpTaskCurl& task) {
	task.LatchRetain();
	task.mManager = this;
	mPending = true;
	CURL* handle = task.GetEasyHandle();
	// a task holds a handle only when libcurl is loaded; without a multi
	// handle every transfer completes as failed
	if (handle && !mMultiHandle) mMultiHandle = PlatformCurl()->multi_init();
	if (handle && mMultiHandle) {
		const CURLMcode result = PlatformCurl()->multi_add_handle(mMultiHandle, handle);
		ReportMultiError(result);
		if (result == CURLM_OK) {
			mTasks[handle] = &task;
			return;
		}
	}
	mFailedStarts.push_back(&task);
}

void KIVOUrlMgrCurl::DetachTask(KIVOHttpTaskCurl& task) {
	CURL* handle = task.GetEasyHandle();
	auto found = mTasks.find(handle);
	if (handle && found != mTasks.end() && found->second == &task) {
		mTasks.erase(found);
		if (mMultiHandle) ReportMultiError(PlatformCurl()->multi_remove_handle(mMultiHandle, handle));
	}
	mFailedStarts.erase(std::remove(mFailedStarts.begin(), mFailedStarts.end(), &task), mFailedStarts.end());
	task.mManager = nullptr;
}

void KIVOUrlMgrCurl::CompleteTask(KIVOHttpTaskCurl& task, CURLcode result) {
	task.mManager = nullptr;
	task.DropLatchAndComplete([&task, result] { task.CompleteCurlTransfer(result); });
}

void KIVOUrlMgrCurl::PumpTransfers() {
	if (!mPending) return;
	mPending = false;

	// only those that failed before this pump: a callback that starts a
	// task that cannot run sees it completed next time
	for (size_t count = mFailedStarts.size(); count > 0 && !mFailedStarts.empty(); --count) {
		KIVOHttpTaskCurl* task = mFailedStarts.front();
		mFailedStarts.erase(mFailedStarts.begin());
		CompleteTask(*task, CURLE_FAILED_INIT);
	}
	if (!mMultiHandle) return;

	const CurlModule* curl = PlatformCurl();
	int running = 0;
	CURLMcode performed;
	do {
		performed = curl->multi_perform(mMultiHandle, &running);
	} while (performed == CURLM_CALL_MULTI_PERFORM);
	ReportMultiError(performed);

	int queued = 0;
	while (CURLMsg* message = curl->multi_info_read(mMultiHandle, &queued)) {
		if (message->msg != CURLMSG_DONE) continue;
		CURL* handle = message->easy_handle;
		auto found = mTasks.find(handle);
		if (found == mTasks.end()) continue;
		// the message goes with its handle: read it first
		const CURLcode result = message->data.result;
		KIVOHttpTaskCurl* task = found->second;
		mTasks.erase(found);
		ReportMultiError(curl->multi_remove_handle(mMultiHandle, handle));
		CompleteTask(*task, result);
	}

	// a failed perform is tried again by the next update
	if (running > 0 || (performed != CURLM_OK && !mTasks.empty())) mPending = true;
}

void KIVOUrlMgrCurl::PumpCurrent() {
	if (KIVOUrlMgrCurl* manager = Find()) manager->PumpTransfers();
}
