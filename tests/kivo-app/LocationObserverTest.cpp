/*
 * Feeds made-up fixes and headings to an observer and checks what it derives from them. Speed and
 * course come from two successive fixes, so each test first sends one fix as a starting point.
 * Accuracies pass through unchanged, and the heading follows the course until a real heading
 * arrives. Delegates are counted to show which kind of update calls which.
 */
#include "kivo-app/LocationObserver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// a fix at a point, at a time
LocationFix Fix(double latitude, double longitude, double timestamp) {
	LocationFix fix;
	fix.latitude = latitude;
	fix.longitude = longitude;
	fix.horizontalAccuracy = 5.0;
	fix.verticalAccuracy = 7.0;
	fix.timestamp = timestamp;
	return fix;
}

// degrees of latitude that make the distance along a meridian
double NorthBy(double metres) {
	// Inverts the arc length formula with the observer's own radius, so the expected distances do
	// not depend on a second value for it.
	return metres / LocationObserver::EARTH_RADIUS * 180.0 / M_PI;
}

} // namespace

// 1,000 m in 60 s is 1 km in a sixtieth of an hour, so 60 km/h. Two fixes with the same time give
// 0 instead of a division by zero.
TEST(LocationObserver, SpeedIsKilometresPerHourBetweenTwoFixes) {
	const struct {
		const char* what;
		double metres;
		double seconds;
		double speed;
	} cases[] = {
		{"1,000 m in 60 s", 1000.0, 60.0, 60.0},
		{"2,000 m in 3,600 s", 2000.0, 3600.0, 2.0},
		{"one time stamp", 1000.0, 0.0, 0.0},
		{"standing still", 0.0, 10.0, 0.0},
	};
	for (const auto& c : cases) {
		LocationObserver observer;
		observer.DidUpdateToLocation(Fix(10.0, 20.0, 100.0));
		EXPECT_EQ(observer.Speed(), 0.0) << c.what;
		observer.DidUpdateToLocation(Fix(10.0 + NorthBy(c.metres), 20.0, 100.0 + c.seconds));
		EXPECT_NEAR(observer.Speed(), c.speed, 1e-6) << c.what;
		EXPECT_DOUBLE_EQ(observer.Latitude(), 10.0 + NorthBy(c.metres)) << c.what;
		EXPECT_EQ(observer.HAccuracy(), 5.0) << c.what;
		EXPECT_EQ(observer.VAccuracy(), 7.0) << c.what;
	}
}

TEST(LocationObserver, CourseIsTheInitialBearingAndStopsOverwritingAHeading) {
	EXPECT_NEAR(LocationObserver::InitialBearing(0.0, 0.0, 0.0, 1.0), 90.0, 1e-9);
	EXPECT_NEAR(LocationObserver::InitialBearing(0.0, 0.0, -1.0, 0.0), 180.0, 1e-9);
	EXPECT_NEAR(LocationObserver::InitialBearing(0.0, 0.0, 0.0, -1.0), 270.0, 1e-9);
	// from Paris toward New York the great circle leaves north of west
	EXPECT_NEAR(LocationObserver::InitialBearing(48.8566, 2.3522, 40.7128, -74.0060), 291.8, 0.1);

	int headings = 0;
	int locations = 0;
	LocationObserver observer;
	observer.SetHeadingDelegate([&](LocationObserver&) { ++headings; });
	observer.SetLocationDelegate([&](LocationObserver& told) {
		EXPECT_EQ(&told, &observer);
		++locations;
	});
	observer.DidUpdateToLocation(Fix(0.0, 0.0, 0.0));
	observer.DidUpdateToLocation(Fix(0.0, 0.001, 10.0));
	EXPECT_NEAR(observer.Course(), 90.0, 1e-6);
	EXPECT_NEAR(observer.Heading(), 90.0, 1e-6);
	EXPECT_FALSE(observer.HasHeading());

	observer.DidUpdateHeading(12.5);
	EXPECT_TRUE(observer.HasHeading());
	// This move is due north, so the course turns to 0 while the heading keeps the 12.5 it was
	// given.
	observer.DidUpdateToLocation(Fix(0.001, 0.001, 20.0));
	EXPECT_NEAR(observer.Course(), 0.0, 1e-6);
	EXPECT_EQ(observer.Heading(), 12.5);
	// standing still leaves the course as it was
	observer.DidUpdateToLocation(Fix(0.001, 0.001, 30.0));
	EXPECT_NEAR(observer.Course(), 0.0, 1e-6);
	EXPECT_EQ(headings, 1);
	EXPECT_EQ(locations, 4);
}
