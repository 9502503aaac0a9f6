#include "kivo-http-client/KIVOUrlMgrCurl.h"

#include "kivo-http-client/KIVOHttpTaskCurl.h"
#include "qx-vfs/QXLogOut.h"

#include <algorithm>
#include <mutex>

namespace {

void ReportMultiError(CURLMcode result) {
	if (result != CURLM_OK) QXLogOut::Print("%s\n", curl_multi_strerror(result));
}

} // namespace

KIVOUrlMgrCurl::KIVOUrlMgrCurl() {
	// libcurl's global set-up is not thread-safe: once, before any handle
	static std::once_flag initialised;
	std::call_once(initialised, [] {
		const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
		if (result != CURLE_OK) QXLogOut::Print("%s\n", curl_easy_strerror(result));
	});
	// without one every transfer completes as failed
	mMultiHandle = curl_multi_init();
}

KIVOUrlMgrCurl::~KIVOUrlMgrCurl() {
	for (auto& entry : mTasks) {
		if (mMultiHandle) curl_multi_remove_handle(mMultiHandle, entry.first);
		entry.second->mManager = nullptr;
		entry.second->LatchDrop();
	}
	for (KIVOHttpTaskCurl* task : mFailedStarts) {
		task->mManager = nullptr;
		task->LatchDrop();
	}
	mTasks.clear();
	mFailedStarts.clear();
	if (mMultiHandle) curl_multi_cleanup(mMultiHandle);
}

void KIVOUrlMgrCurl::AttachTask(KIVOHttpTaskCurl& task) {
	task.LatchRetain();
	task.mManager = this;
	mPending = true;
	CURL* handle = task.GetEasyHandle();
	if (handle && mMultiHandle) {
		const CURLMcode result = curl_multi_add_handle(mMultiHandle, handle);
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
		if (mMultiHandle) ReportMultiError(curl_multi_remove_handle(mMultiHandle, handle));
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

	int running = 0;
	CURLMcode performed;
	do {
		performed = curl_multi_perform(mMultiHandle, &running);
	} while (performed == CURLM_CALL_MULTI_PERFORM);
	ReportMultiError(performed);

	int queued = 0;
	while (CURLMsg* message = curl_multi_info_read(mMultiHandle, &queued)) {
		if (message->msg != CURLMSG_DONE) continue;
		CURL* handle = message->easy_handle;
		auto found = mTasks.find(handle);
		if (found == mTasks.end()) continue;
		// the message goes with its handle: read it first
		const CURLcode result = message->data.result;
		KIVOHttpTaskCurl* task = found->second;
		mTasks.erase(found);
		ReportMultiError(curl_multi_remove_handle(mMultiHandle, handle));
		CompleteTask(*task, result);
	}

	// a failed perform is tried again by the next update
	if (running > 0 || (performed != CURLM_OK && !mTasks.empty())) mPending = true;
}

void KIVOUrlMgrCurl::PumpCurrent() {
	if (KIVOUrlMgrCurl* manager = Find()) manager->PumpTransfers();
}
