#ifndef KIVO_URL_MGR_CURL_H
#define KIVO_URL_MGR_CURL_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/RTTIBase.h"
#include "qx-util/containers/STLContainers.h"

#include <curl/curl.h>

class KIVOHttpTaskCurl;

// The context's libcurl multi handle: runs every asynchronous curl transfer
// and completes the finished ones when the simulation update pumps it, on
// the main thread. No threads, no signals.
class KIVOUrlMgrCurl : public KIVOGlobalClass<KIVOUrlMgrCurl, RTTIBase> {
public:
	KIVOUrlMgrCurl();
	// Transfers still running are abandoned: their tasks never complete.
	~KIVOUrlMgrCurl() override;

	// Latches the task and adds its handle. A task that cannot run (no
	// handle, or libcurl refuses it) is completed as failed by the next pump,
	// never inside the call that started it.
	void AttachTask(KIVOHttpTaskCurl& task);
	// A task going away mid-transfer leaves the multi handle.
	void DetachTask(KIVOHttpTaskCurl& task);
	void PumpTransfers();
	// The simulation update's pump: nothing without a manager in the context.
	static void PumpCurrent();

	bool IsPending() const { return mPending; }
	size_t GetTaskCount() const { return mTasks.size() + mFailedStarts.size(); }

private:
	void CompleteTask(KIVOHttpTaskCurl& task, CURLcode result);

	STLMap<CURL*, KIVOHttpTaskCurl*> mTasks;
	STLArray<KIVOHttpTaskCurl*> mFailedStarts;
	CURLM* mMultiHandle = nullptr;
	bool mPending = false;
};

#endif
