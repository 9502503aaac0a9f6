#ifndef LOCATION_FIX_H
#define LOCATION_FIX_H

// One reading of where the machine is.
struct LocationFix {
	double latitude = 0.0;
	double longitude = 0.0;
	// metres; 0 when unknown
	double altitude = 0.0;
	// metres; a negative accuracy marks the value unknown
	double horizontalAccuracy = 0.0;
	double verticalAccuracy = -1.0;
	// seconds
	double timestamp = 0.0;
};

#endif
