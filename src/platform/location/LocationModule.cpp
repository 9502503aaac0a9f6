/*
 * Hands out the location module's entry table, whose one function allocates a GeoClue source, not
 * yet started.
 */
#include "platform/location/GeoClueLocationSource.h"
#include "platform/location/LocationSource.h"

namespace {

LocationSource* NewSource() {
	return new GeoClueLocationSource();
}

} // namespace

extern "C" const LocationModule* KivoLocationModule() {
	static const LocationModule module = {NewSource};
	return &module;
}
