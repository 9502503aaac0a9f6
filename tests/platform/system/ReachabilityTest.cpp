#include "platform/system/Reachability.h"

#include <gtest/gtest.h>

namespace {

const char* const kIpv4Header =
	"Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string Ipv4Route(const char* iface, const char* destination, const char* flags, const char* mask) {
	return std::string(iface) + "\t" + destination + "\t0101A8C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
}

std::string Ipv6Route(const char* destination, const char* prefix, const char* flags, const char* iface) {
	return std::string(destination) + " " + prefix + " 00000000000000000000000000000000 00 " +
		"fe800000000000000000000000000001 00000400 00000001 00000000 " + flags + " " + iface + "\n";
}

} // namespace

TEST(Reachability, DefaultRoutesGiveTheConnectionType) {
	const std::string zero = "00000000000000000000000000000000";
	const struct {
		const char* name;
		std::string ipv4;
		std::string ipv6;
		int status;
	} cases[] = {
		{"no routes", kIpv4Header, "", Reachability::NOT_REACHABLE},
		{"local network only", std::string(kIpv4Header) + Ipv4Route("eth0", "0001A8C0", "0001", "00FFFFFF"), "",
			Reachability::NOT_REACHABLE},
		{"default over ethernet", std::string(kIpv4Header) + Ipv4Route("eth0", "00000000", "0003", "00000000"), "",
			Reachability::REACHABLE_VIA_WIFI},
		{"default over wifi", std::string(kIpv4Header) + Ipv4Route("wlp2s0", "00000000", "0003", "00000000"), "",
			Reachability::REACHABLE_VIA_WIFI},
		{"default over mobile broadband", std::string(kIpv4Header) + Ipv4Route("wwan0", "00000000", "0003", "00000000"),
			"", Reachability::REACHABLE_VIA_WWAN},
		{"default route that is down", std::string(kIpv4Header) + Ipv4Route("eth0", "00000000", "0002", "00000000"),
			"", Reachability::NOT_REACHABLE},
		{"ipv6 default", kIpv4Header, Ipv6Route(zero.c_str(), "00", "00000003", "eth0"),
			Reachability::REACHABLE_VIA_WIFI},
		{"ipv6 default over mobile", kIpv4Header, Ipv6Route(zero.c_str(), "00", "00000003", "wwan1"),
			Reachability::REACHABLE_VIA_WWAN},
		// the kernel's unreachable default sits on the loopback device
		{"ipv6 unreachable default", kIpv4Header, Ipv6Route(zero.c_str(), "00", "00200200", "lo"),
			Reachability::NOT_REACHABLE},
		{"ipv6 link-local only", kIpv4Header, Ipv6Route("fe800000000000000000000000000000", "40", "00000001", "eth0"),
			Reachability::NOT_REACHABLE},
		{"cut lines", std::string(kIpv4Header) + "eth0\t00000000\n", "00000000 00\n", Reachability::NOT_REACHABLE},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(Reachability::StatusFromRoutes(c.ipv4, c.ipv6), c.status) << c.name;
	}
}
