/*
 * Checks the table from hardware identifiers to product names: listed ones are translated,
 * simulator and PC architectures become "PC", and others, the empty string included, come back
 * unchanged. The names matter beyond display, since the view's density guess takes model strings
 * such as "iPad Mini (WiFi)". The running machine's own result only has to be non-empty.
 */
#include "kivo-app/UIDeviceHardware.h"

#include <gtest/gtest.h>

TEST(UIDeviceHardware, ModelIdentifiersGiveTheirProductNames) {
	const struct {
		const char* identifier;
		const char* name;
	} rows[] = {
		{"iPhone1,1", "iPhone 1G"},
		{"iPhone3,3", "iPhone 4 (CDMA)"},
		{"iPhone5,3", "iPhone 5C"},
		{"iPhone5,4", "iPhone 5C"},
		{"iPhone6,2", "iPhone 5S"},
		{"iPhone7,1", "iPhone 6 Plus"},
		{"iPod5,1", "iPod Touch 5G"},
		{"iPad1,1", "iPad"},
		{"iPad2,5", "iPad Mini (WiFi)"},
		{"iPad3,3", "iPad 3 (GSM)"},
		{"iPad5,4", "iPad Air 2 (CDMA)"},
		{"iPad4,4", "iPad Mini Retina (WiFi)"},
		{"iPad4,9", "iPad Mini 3 (CDMA)"},
		// simulators and PCs: the generic model
		{"i386", "PC"},
		{"x86_64", "PC"},
		// not in the table, even between listed rows: unchanged
		{"iPad2,4", "iPad2,4"},
		{"iPhone3,2", "iPhone3,2"},
		{"iPhone9,1", "iPhone9,1"},
		{"aarch64", "aarch64"},
		{"", ""},
	};
	for (const auto& row : rows) {
		EXPECT_EQ(UIDeviceHardware::PlatformStringFor(row.identifier), row.name) << row.identifier;
	}
	EXPECT_FALSE(UIDeviceHardware::Platform().empty());
}
