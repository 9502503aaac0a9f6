#ifndef GEOCLUE_LOCATION_SOURCE_H
#define GEOCLUE_LOCATION_SOURCE_H

#include "platform/location/LocationSource.h"

#include <functional>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GClueSimple GClueSimple;

// Location updates from the GeoClue2 service, at the best accuracy it
// allows this application. Everything arrives through GLib's default main
// context, which the host's loop turns. There is no compass.
class GeoClueLocationSource : public LocationSource {
public:
	GeoClueLocationSource() {}
	~GeoClueLocationSource() override;
	GeoClueLocationSource(const GeoClueLocationSource&) = delete;
	GeoClueLocationSource& operator=(const GeoClueLocationSource&) = delete;

	void Start(const char* desktopId, Listener listener, ErrorListener onError) override;
	void Stop() override;
	bool IsAvailable() const override { return mSimple != nullptr; }

private:
	static void OnReady(void* source, void* result, void* self);
	static void OnLocationChanged(void* simple, void* property, void* self);
	void Deliver();

	GCancellable* mCancellable = nullptr;
	GClueSimple* mSimple = nullptr;
	Listener mListener;
	ErrorListener mOnError;
};

#endif
