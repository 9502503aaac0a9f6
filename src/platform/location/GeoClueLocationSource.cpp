/*
 * Turns GeoClue's asynchronous client into calls of a listener. Start asks for the client, OnReady
 * takes it over and subscribes to location changes, and Deliver converts the current location into
 * a fix for both the first report and later ones. GLib holds only a bare pointer to the source, so
 * Stop must cut the pending start and the signal before the source goes.
 */
#include "platform/location/GeoClueLocationSource.h"

#include <geoclue.h>

GeoClueLocationSource::~GeoClueLocationSource() {
	Stop();
}

void GeoClueLocationSource::Start(const char* desktopId, Listener listener, ErrorListener onError) {
	Stop();
	mListener = std::move(listener);
	mOnError = std::move(onError);
	mCancellable = g_cancellable_new();
	gclue_simple_new(desktopId, GCLUE_ACCURACY_LEVEL_EXACT, mCancellable,
		reinterpret_cast<GAsyncReadyCallback>(&GeoClueLocationSource::OnReady), this);
}

void GeoClueLocationSource::Stop() {
	if (mCancellable) {
		// a start still under way ends without reaching this source
		g_cancellable_cancel(mCancellable);
		// Drops only this source's reference; the pending operation keeps its own until it ends.
		g_object_unref(mCancellable);
		mCancellable = nullptr;
	}
	if (mSimple) {
		// Disconnected before the release, as another holder could keep the client alive and its
		// signal would still call this source.
		g_signal_handlers_disconnect_by_data(mSimple, this);
		g_object_unref(mSimple);
		mSimple = nullptr;
	}
}

void GeoClueLocationSource::OnReady(void*, void* result, void* self) {
	GError* error = nullptr;
	GClueSimple* simple = gclue_simple_new_finish(static_cast<GAsyncResult*>(result), &error);
	if (!simple) {
		// cancelled: the source may be gone already
		if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
			auto* source = static_cast<GeoClueLocationSource*>(self);
			if (source->mOnError) source->mOnError(error ? error->message : "unknown error");
		}
		g_clear_error(&error);
		return;
	}
	auto* source = static_cast<GeoClueLocationSource*>(self);
	// The finish call hands over a reference, which Stop releases.
	source->mSimple = simple;
	g_signal_connect(simple, "notify::location", G_CALLBACK(&GeoClueLocationSource::OnLocationChanged), source);
	// The client may already have a location, and the signal tells only of later changes, so the
	// first fix is delivered by hand.
	source->Deliver();
}

void GeoClueLocationSource::OnLocationChanged(void*, void*, void* self) {
	static_cast<GeoClueLocationSource*>(self)->Deliver();
}

void GeoClueLocationSource::Deliver() {
	GClueLocation* location = mSimple ? gclue_simple_get_location(mSimple) : nullptr;
	if (!location || !mListener) return;
	LocationFix fix;
	fix.latitude = gclue_location_get_latitude(location);
	fix.longitude = gclue_location_get_longitude(location);
	// the service's unknown altitude is -DBL_MAX
	const double altitude = gclue_location_get_altitude(location);
	// The bound only has to separate the huge negative marker from real heights: -400 m is kept,
	// the marker becomes 0 with a vertical accuracy of -1.
	fix.altitude = altitude > -1e300 ? altitude : 0.0;
	fix.horizontalAccuracy = gclue_location_get_accuracy(location);
	// A known altitude borrows the horizontal accuracy, the one accuracy read from the location.
	fix.verticalAccuracy = altitude > -1e300 ? fix.horizontalAccuracy : -1.0;
	GVariant* timestamp = gclue_location_get_timestamp(location);
	if (timestamp && g_variant_is_of_type(timestamp, G_VARIANT_TYPE("(tt)"))) {
		guint64 seconds = 0;
		guint64 micro = 0;
		g_variant_get(timestamp, "(tt)", &seconds, &micro);
		// Seconds and microseconds are joined: 100 and 250000 give 100.25. Without a usable
		// timestamp the present time stands in, in the same unit.
		fix.timestamp = static_cast<double>(seconds) + static_cast<double>(micro) / 1e6;
	} else {
		fix.timestamp = static_cast<double>(g_get_real_time()) / 1e6;
	}
	mListener(fix);
}
