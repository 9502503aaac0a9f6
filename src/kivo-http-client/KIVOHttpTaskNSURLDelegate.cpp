/*
 * Forwards the platform connection's events to the current context's KIVOUrlMgrNSURL, looked up
 * anew for each event, so an event that arrives after the manager is gone is dropped. Finish and
 * failure both end in FinishConnection and differ only in its flag.
 */
#include "kivo-http-client/KIVOHttpTaskNSURLDelegate.h"

#include "kivo-http-client/KIVOUrlMgrNSURL.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/maths/QXSaturate.h"

void KIVOHttpTaskNSURLDelegate::DidReceiveResponse(PlatformURLConnection& connection, const PlatformURLResponse& response) {
	KIVOUrlMgrNSURL* manager = KIVOUrlMgrNSURL::Find();
	if (!manager) return;
	// the length passes through a float on its way, as the platform's did
	const float expected = static_cast<float>(response.expectedContentLength);
	// A float keeps 24 significant bits, so 16777217 arrives as 16777216; a plain cast of a float
	// beyond int32_t's range would be undefined.
	manager->ReceiveResponse(connection, response.statusCode, response.headerFields, QXSaturate<int32_t>(expected));
}

void KIVOHttpTaskNSURLDelegate::DidReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length) {
	if (KIVOUrlMgrNSURL* manager = KIVOUrlMgrNSURL::Find()) manager->ReceiveData(connection, bytes, length);
}

void KIVOHttpTaskNSURLDelegate::DidFailWithError(PlatformURLConnection& connection, const PlatformURLError& error) {
	// Printed before the lookup, so a failure is logged even without a manager.
	PrintError(error);
	if (KIVOUrlMgrNSURL* manager = KIVOUrlMgrNSURL::Find()) manager->FinishConnection(connection, true);
}

void KIVOHttpTaskNSURLDelegate::DidFinishLoading(PlatformURLConnection& connection) {
	if (KIVOUrlMgrNSURL* manager = KIVOUrlMgrNSURL::Find()) manager->FinishConnection(connection, false);
}

void KIVOHttpTaskNSURLDelegate::PrintError(const PlatformURLError& error) {
	QXLogOut::Print("Error: %s %s\n", error.description.c_str(), error.userInfo.c_str());
}
