#ifndef LOCATION_OBSERVER_H
#define LOCATION_OBSERVER_H

#include "platform/location/LocationFix.h"
#include "platform/location/LocationSource.h"

#include <functional>
#include <memory>

// Keeps the last position, altitude, accuracies, speed, course and heading
// and tells its delegates of each new heading and location. Fixes come from
// the location service once it is started, or are handed in.
class LocationObserver {
public:
	using Delegate = std::function<void(LocationObserver& observer)>;

	// the mean Earth radius the distances are measured on, in metres
	static constexpr double EARTH_RADIUS = 6371008.8;

	LocationObserver() {}
	LocationObserver(const LocationObserver&) = delete;
	LocationObserver& operator=(const LocationObserver&) = delete;

	// connects to the location service (GeoClue2) under the desktop id
	void Start(const char* desktopId);
	void Stop();
	bool HeadingAvailable() const { return LocationSource::HeadingAvailable(); }
	bool LocationAvailable() const { return mSource && mSource->IsAvailable(); }

	void SetHeadingDelegate(Delegate delegate) { mOnHeading = std::move(delegate); }
	void SetLocationDelegate(Delegate delegate) { mOnLocation = std::move(delegate); }

	// a compass's true heading, in degrees
	void DidUpdateHeading(double trueHeading);
	// A new fix; the one before it, when there was one, gives speed and course.
	void DidUpdateToLocation(const LocationFix& fix);

	double Latitude() const { return mLatitude; }
	double Longitude() const { return mLongitude; }
	double Altitude() const { return mAltitude; }
	double HAccuracy() const { return mHAccuracy; }
	double VAccuracy() const { return mVAccuracy; }
	// km/h
	double Speed() const { return mSpeed; }
	double Course() const { return mCourse; }
	double Heading() const { return mHeading; }
	bool HasHeading() const { return mHasHeading; }

	// great-circle distance in metres and initial bearing in degrees [0, 360)
	static double Distance(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);
	static double InitialBearing(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);

private:
	std::unique_ptr<LocationSource> mSource;
	bool mHasPrevious = false;
	LocationFix mPrevious;
	double mLatitude = 0.0;
	double mLongitude = 0.0;
	double mAltitude = 0.0;
	double mHAccuracy = 0.0;
	double mVAccuracy = 0.0;
	double mSpeed = 0.0;
	double mCourse = 0.0;
	double mHeading = 0.0;
	bool mHasHeading = false;
	Delegate mOnHeading;
	Delegate mOnLocation;
};

#endif
