#ifndef KIVO_URL_MGR_NSURL_H
#define KIVO_URL_MGR_NSURL_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/RTTIBase.h"
#include "platform/url/PlatformURLResponse.h"
#include "qx-util/containers/STLContainers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KIVOHttpTaskNSURL;
class PlatformURLConnection;

// The context's map from each running platform connection to its task. The
// connections report on the main thread when the host runs the platform's
// main queue (between frames, outside the simulation update, with this
// context selected); the manager updates and completes the tasks.
class KIVOUrlMgrNSURL : public KIVOGlobalClass<KIVOUrlMgrNSURL, RTTIBase> {
public:
	// Connections still running are cancelled and their tasks let go: they
	// never complete.
	~KIVOUrlMgrNSURL() override;

	// Latches the task and maps its connection to it.
	void AttachTask(KIVOHttpTaskNSURL& task);
	// A task whose connection could not be made: latched, and completed as
	// failed in a later turn of the main queue, never inside the call that
	// started it.
	void AttachFailedStart(KIVOHttpTaskNSURL& task);
	// A task going away mid-transfer is forgotten.
	void DetachTask(KIVOHttpTaskNSURL& task);

	void ReceiveResponse(PlatformURLConnection& connection, uint32_t status,
		const std::vector<PlatformURLResponse::HeaderField>& headers, int32_t expected);
	void ReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length);
	// The connection's load ended: its task is completed (the script's
	// callback runs here), as failed when the load failed.
	void FinishConnection(PlatformURLConnection& connection, bool failed);

	size_t GetTaskCount() const { return mTasks.size() + mFailedStarts.size(); }

private:
	void CompleteFailedStarts(size_t count);
	void Complete(KIVOHttpTaskNSURL& task, bool failed);
	KIVOHttpTaskNSURL* TaskOf(PlatformURLConnection& connection);

	STLMap<PlatformURLConnection*, KIVOHttpTaskNSURL*> mTasks;
	STLArray<KIVOHttpTaskNSURL*> mFailedStarts;
};

#endif
