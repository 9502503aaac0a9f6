#ifndef GEOCLUE_LOCATION_SOURCE_H
#define GEOCLUE_LOCATION_SOURCE_H

#include "platform/location/LocationFix.h"

#include <functional>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GClueSimple GClueSimple;

// Location updates from the GeoClue2 service, at the best accuracy it
// allows this application. Everything arrives through GLib's default main
// context, which the host's loop turns (TurnMainContext). There is no
// compass: heading is never available.
class GeoClueLocationSource {
public:
	using Listener = std::function<void(const LocationFix& fix)>;

	GeoClueLocationSource() {}
	~GeoClueLocationSource();
	GeoClueLocationSource(const GeoClueLocationSource&) = delete;
	GeoClueLocationSource& operator=(const GeoClueLocationSource&) = delete;

	// Connects to the service under the desktop id; each fix goes to the
	// listener. Failures are reported once, through the error listener.
	void Start(const char* desktopId, Listener listener, std::function<void(const std::string& why)> onError);
	void Stop();
	// connected to the service and started
	bool IsAvailable() const { return mSimple != nullptr; }
	static bool HeadingAvailable() { return false; }

	// Runs what GLib's default main context has ready, without waiting.
	static void TurnMainContext();

private:
	static void OnReady(void* source, void* result, void* self);
	static void OnLocationChanged(void* simple, void* property, void* self);
	void Deliver();

	GCancellable* mCancellable = nullptr;
	GClueSimple* mSimple = nullptr;
	Listener mListener;
	std::function<void(const std::string&)> mOnError;
};

#endif
