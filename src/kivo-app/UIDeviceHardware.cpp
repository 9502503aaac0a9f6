/*
 * Turns a hardware identifier into a readable product name by exact match against a fixed table.
 * PlatformString feeds the machine's own name through the same lookup that callers can use with
 * any identifier.
 */
#include "kivo-app/UIDeviceHardware.h"

#include "platform/system/SystemInfo.h"

const char* const UIDeviceHardware::kGenericModel = "PC";

STLString UIDeviceHardware::Platform() {
	return SystemInfo::MachineName();
}

STLString UIDeviceHardware::PlatformString() {
	return PlatformStringFor(Platform());
}

STLString UIDeviceHardware::PlatformStringFor(const STLString& identifier) {
	// Identifiers do not repeat, so the order of the rows has no effect: iPad4,4 is found although
	// it stands after iPad5,4. Names may repeat, as iPhone5,3 and iPhone5,4 both give "iPhone 5C".
	static const struct {
		const char* identifier;
		const char* name;
	} models[] = {
		{"iPhone1,1", "iPhone 1G"},
		{"iPhone1,2", "iPhone 3G"},
		{"iPhone2,1", "iPhone 3GS"},
		{"iPhone3,1", "iPhone 4 (GSM)"},
		{"iPhone3,3", "iPhone 4 (CDMA)"},
		{"iPhone4,1", "iPhone 4S"},
		{"iPhone5,1", "iPhone 5 (GSM)"},
		{"iPhone5,2", "iPhone 5 (CDMA)"},
		{"iPhone5,3", "iPhone 5C"},
		{"iPhone5,4", "iPhone 5C"},
		{"iPhone6,1", "iPhone 5S"},
		{"iPhone6,2", "iPhone 5S"},
		{"iPhone7,1", "iPhone 6 Plus"},
		{"iPhone7,2", "iPhone 6"},
		{"iPod1,1", "iPod Touch 1G"},
		{"iPod2,1", "iPod Touch 2G"},
		{"iPod3,1", "iPod Touch 3G"},
		{"iPod4,1", "iPod Touch 4G"},
		{"iPod5,1", "iPod Touch 5G"},
		{"iPad1,1", "iPad"},
		{"iPad2,1", "iPad 2 (WiFi)"},
		{"iPad2,2", "iPad 2 (GSM)"},
		{"iPad2,3", "iPad 2 (CDMA)"},
		{"iPad2,5", "iPad Mini (WiFi)"},
		{"iPad2,6", "iPad Mini (GSM)"},
		{"iPad2,7", "iPad Mini (CDMA)"},
		{"iPad3,1", "iPad 3 (WiFi)"},
		{"iPad3,2", "iPad 3 (CDMA)"},
		{"iPad3,3", "iPad 3 (GSM)"},
		{"iPad3,4", "iPad 4 (WiFi)"},
		{"iPad3,5", "iPad 4 (GSM)"},
		{"iPad3,6", "iPad 4 (CDMA)"},
		{"iPad4,1", "iPad Air (WiFi)"},
		{"iPad4,2", "iPad Air (GSM)"},
		{"iPad4,3", "iPad Air (CDMA)"},
		{"iPad5,3", "iPad Air 2 (WiFi)"},
		{"iPad5,4", "iPad Air 2 (CDMA)"},
		{"iPad4,4", "iPad Mini Retina (WiFi)"},
		{"iPad4,5", "iPad Mini Retina (CDMA)"},
		{"iPad4,7", "iPad Mini 3 (WiFi)"},
		{"iPad4,8", "iPad Mini 3 (CDMA)"},
		{"iPad4,9", "iPad Mini 3 (CDMA)"},
	};
	for (const auto& model : models) {
		if (identifier == model.identifier) return model.name;
	}
	if (identifier == "i386" || identifier == "x86_64") return kGenericModel;
	// An identifier without a row comes back unchanged, "iPhone8,1" for example, and so does an
	// empty one. The result alone therefore does not show that the model was recognised.
	return identifier;
}
