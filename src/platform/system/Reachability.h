#ifndef REACHABILITY_H
#define REACHABILITY_H

#include "qx-util/streams/STLString.h"

// Whether the machine reaches a network, from the kernel's routing tables:
// a default route through a mobile broadband interface ("wwan…") is the
// cellular connection (2), any other default route Wi-Fi (1), none 0.
namespace Reachability {

enum : int { NOT_REACHABLE = 0, REACHABLE_VIA_WIFI = 1, REACHABLE_VIA_WWAN = 2 };

// the texts of /proc/net/route and /proc/net/ipv6_route
int StatusFromRoutes(const STLString& ipv4Routes, const STLString& ipv6Routes);
int CurrentStatus();

// The interface of the first default route, IPv4 before IPv6; empty when none.
STLString DefaultRouteInterface(const STLString& ipv4Routes, const STLString& ipv6Routes);
STLString CurrentDefaultRouteInterface();
// a mobile broadband interface ("wwan…")
bool IsMobileInterface(const STLString& interface);

} // namespace Reachability

#endif
