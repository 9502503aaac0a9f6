#ifndef LOCATION_SOURCE_H
#define LOCATION_SOURCE_H

#include "platform/location/LocationFix.h"

#include <functional>
#include <string>

// Where the machine is, as the host sees it through the location module
// (GeoClueLocationSource). Fixes arrive through GLib's default main context,
// which the host's loop turns. No source here has a compass.
class LocationSource {
public:
	using Listener = std::function<void(const LocationFix& fix)>;
	using ErrorListener = std::function<void(const std::string& why)>;

	virtual ~LocationSource() {}
	// Connects to the service under the desktop id; each fix goes to the
	// listener. Failures are reported once, through the error listener.
	virtual void Start(const char* desktopId, Listener listener, ErrorListener onError) = 0;
	virtual void Stop() = 0;
	// connected to the service and started
	virtual bool IsAvailable() const = 0;
	static bool HeadingAvailable() { return false; }
};

// The location module's entry table.
struct LocationModule {
	LocationSource* (*newSource)();
};

extern "C" const LocationModule* KivoLocationModule() __attribute__((weak));

#endif
