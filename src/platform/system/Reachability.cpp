/*
 * Parses the kernel's IPv4 and IPv6 routing tables as text and maps the interface of the first
 * default route that is up to a status. The Current functions read the live tables and then share
 * that parsing with StatusFromRoutes, which takes the texts as arguments. Nothing is cached
 * between calls.
 */
#include "platform/system/Reachability.h"

#include "platform/system/SystemInfo.h"

#include <sstream>
#include <vector>

namespace Reachability {

namespace {

std::vector<STLString> Fields(const STLString& line) {
	std::istringstream stream(line);
	std::vector<STLString> fields;
	STLString field;
	while (stream >> field) fields.push_back(field);
	return fields;
}

// Compares text, not a number, so 00000000 and 00 both pass whatever their width; an empty field
// does not.
bool AllZero(const STLString& text) {
	return !text.empty() && text.find_first_not_of('0') == STLString::npos;
}

} // namespace

bool IsMobileInterface(const STLString& interface) {
	// compare clamps the length, so an empty or shorter name just differs: wwan0 matches, wlan0
	// does not.
	return interface.compare(0, 4, "wwan") == 0;
}

namespace {

int StatusOf(const STLString& interface) {
	if (interface.empty()) return NOT_REACHABLE;
	return IsMobileInterface(interface) ? REACHABLE_VIA_WWAN : REACHABLE_VIA_WIFI;
}

} // namespace

int StatusFromRoutes(const STLString& ipv4Routes, const STLString& ipv6Routes) {
	return StatusOf(DefaultRouteInterface(ipv4Routes, ipv6Routes));
}

STLString DefaultRouteInterface(const STLString& ipv4Routes, const STLString& ipv6Routes) {
	std::istringstream ipv4(ipv4Routes);
	STLString line;
	// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line names them
	std::getline(ipv4, line);
	while (std::getline(ipv4, line)) {
		const std::vector<STLString> fields = Fields(line);
		if (fields.size() < 8) continue;
		const unsigned long flags = strtoul(fields[3].c_str(), nullptr, 16);
		if ((flags & 0x1) && AllZero(fields[1]) && AllZero(fields[7])) return fields[0];
	}
	// destination, prefix length, source, its prefix, next hop, metric, refs, use, flags, interface
	std::istringstream ipv6(ipv6Routes);
	while (std::getline(ipv6, line)) {
		const std::vector<STLString> fields = Fields(line);
		if (fields.size() < 10) continue;
		const unsigned long flags = strtoul(fields[8].c_str(), nullptr, 16);
		// the kernel keeps unreachable default entries on the loopback device
		if ((flags & 0x1) && AllZero(fields[0]) && AllZero(fields[1]) && fields[9] != "lo") return fields[9];
	}
	// Empty means no default route, which StatusOf turns into NOT_REACHABLE.
	return STLString();
}

int CurrentStatus() {
	return StatusOf(CurrentDefaultRouteInterface());
}

STLString CurrentDefaultRouteInterface() {
	STLString ipv4;
	STLString ipv6;
	SystemInfo::ReadSmallFile("/proc/net/route", 1 << 20, ipv4);
	SystemInfo::ReadSmallFile("/proc/net/ipv6_route", 1 << 20, ipv6);
	return DefaultRouteInterface(ipv4, ipv6);
}

} // namespace Reachability
