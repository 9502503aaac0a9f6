#ifndef UI_DEVICE_HARDWARE_H
#define UI_DEVICE_HARDWARE_H

#include "qx-util/streams/STLString.h"

// The device's hardware model and its product name; the host uses the name
// to tell the small tablets apart when it guesses the screen density.
class UIDeviceHardware {
public:
	// the machine's hardware name ("x86_64" here)
	static STLString Platform();
	static STLString PlatformString();
	// The product name of a model identifier; the generic model name for a
	// simulator or PC ("i386", "x86_64"); any other identifier as it is.
	static STLString PlatformStringFor(const STLString& identifier);

	// what this platform calls its devices generically
	static const char* const kGenericModel;
};

#endif
