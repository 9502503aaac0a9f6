/*
 * Builds the run-time type record that concrete readers' constructors extend.
 */
#include "kivo-sim/text/KIVOFontReader.h"

KIVOFontReader::KIVOFontReader() {
	BeginRTTI<KIVOFontReader>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	EndRTTI();
}
