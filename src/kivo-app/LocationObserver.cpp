/*
 * Turns position fixes and compass headings into stored values and tells the delegates. Start
 * routes the source's fixes into DidUpdateToLocation, which can also be called directly. Each fix
 * is measured against the one before it for speed and, without a compass, course. Values are
 * stored before a delegate runs, since it reads them back from the observer.
 */
#include "kivo-app/LocationObserver.h"

#include "platform/location/PlatformLocation.h"

#include <cmath>
#include <cstdio>

namespace {

double Radians(double degrees) {
	return degrees * M_PI / 180.0;
}

} // namespace

void LocationObserver::Start(const char* desktopId) {
	// The source is made once and survives Stop, so a later Start reuses it.
	if (!mSource) {
		const LocationModule* module = PlatformLocation();
		if (!module) {
			fprintf(stderr, "kivo: no location service: the location layer is not available\n");
			return;
		}
		mSource.reset(module->newSource());
	}
	mSource->Start(
		desktopId, [this](const LocationFix& fix) { DidUpdateToLocation(fix); },
		[](const std::string& why) {
			fprintf(stderr,
				"kivo: no location service: GeoClue2 or the system bus is missing (%s); "
				"--location-fix FRAME:LAT:LON:ALT:ACC feeds the location sensor without it\n",
				why.c_str());
		});
}

void LocationObserver::Stop() {
	if (mSource) mSource->Stop();
}

void LocationObserver::DidUpdateHeading(double trueHeading) {
	mHeading = trueHeading;
	mHasHeading = true;
	if (mOnHeading) mOnHeading(*this);
}

void LocationObserver::DidUpdateToLocation(const LocationFix& fix) {
	mHAccuracy = fix.horizontalAccuracy;
	mVAccuracy = fix.verticalAccuracy;
	if (mHasPrevious) {
		const double metres = Distance(mPrevious.latitude, mPrevious.longitude, fix.latitude, fix.longitude);
		const double seconds = fix.timestamp - mPrevious.timestamp;
		// 100 metres in 10 seconds give 0.1 km / (10 / 3600) h = 36 km/h. Equal timestamps give 0
		// rather than a division by zero.
		mSpeed = seconds == 0.0 ? 0.0 : (metres / 1000.0) / (seconds / 3600.0);
		if (!HeadingAvailable() && mSpeed > 0.0) {
			mCourse = InitialBearing(mPrevious.latitude, mPrevious.longitude, fix.latitude, fix.longitude);
			// The course stands in for the heading only until the first DidUpdateHeading.
			if (!mHasHeading) mHeading = mCourse;
		}
	}
	// Replaced only now, as the speed and course above need the older fix.
	mPrevious = fix;
	mHasPrevious = true;
	mLatitude = fix.latitude;
	mLongitude = fix.longitude;
	mAltitude = fix.altitude;
	if (mOnLocation) mOnLocation(*this);
}

double LocationObserver::Distance(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude) {
	const double halfLatitude = std::sin(Radians(toLatitude - fromLatitude) / 2.0);
	const double halfLongitude = std::sin(Radians(toLongitude - fromLongitude) / 2.0);
	const double a = halfLatitude * halfLatitude +
		std::cos(Radians(fromLatitude)) * std::cos(Radians(toLatitude)) * halfLongitude * halfLongitude;
	// The haversine formula: one degree along a meridian comes to about 111,195 metres.
	return 2.0 * EARTH_RADIUS * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

double LocationObserver::InitialBearing(double fromLatitude, double fromLongitude, double toLatitude,
	double toLongitude) {
	const double from = Radians(fromLatitude);
	const double to = Radians(toLatitude);
	const double across = Radians(toLongitude - fromLongitude);
	const double y = std::sin(across) * std::cos(to);
	const double x = std::cos(from) * std::sin(to) - std::sin(from) * std::cos(to) * std::cos(across);
	const double degrees = std::atan2(y, x) * 180.0 / M_PI;
	// atan2 gives -180 to 180, and fmod keeps the sign, so 360 is added first: due west, -90,
	// becomes 270, and 90 goes through 450 back to 90.
	return std::fmod(degrees + 360.0, 360.0);
}
