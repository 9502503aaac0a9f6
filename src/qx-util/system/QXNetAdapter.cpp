/*
 * Walks the system's interface list for a six-byte link-level address and prints it as hex digits.
 * Both public methods start from a zeroed array that the search writes only on a match, so a
 * failed search comes out as twelve zeros.
 */
#include "qx-util/system/QXNetAdapter.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// ifa_addr can be null, so it is tested before the family; the length check guarantees the six
// bytes that ReadAddress copies.
bool HasLinkAddress(const ifaddrs* entry) {
	if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) return false;
	const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
	return link->sll_halen == 6;
}

// Copies the six address bytes of the chosen interface: the named one, or
// without a name the first non-loopback one in the system's order.
void ReadAddress(const char* interfaceName, uint8_t address[6]) {
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0) return;
	for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
		if (!HasLinkAddress(entry)) continue;
		if (interfaceName ? strcmp(entry->ifa_name, interfaceName) != 0 : (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
		memcpy(address, reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr)->sll_addr, 6);
		break;
	}
	freeifaddrs(list);
}

STLString FormatAddress(const uint8_t address[6]) {
	char text[13];
	snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X",
		address[0], address[1], address[2], address[3], address[4], address[5]);
	return STLString(text, 12);
}

} // namespace

STLString QXNetAdapter::GetMacAddress() {
	uint8_t address[6] = {};
	ReadAddress(nullptr, address);
	return FormatAddress(address);
}

STLString QXNetAdapter::GetMacAddressOf(const char* interfaceName) {
	uint8_t address[6] = {};
	// Null would make ReadAddress pick the first non-loopback interface, so here it yields zeros
	// instead.
	if (interfaceName) ReadAddress(interfaceName, address);
	return FormatAddress(address);
}
