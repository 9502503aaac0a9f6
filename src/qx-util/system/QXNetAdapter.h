#ifndef QX_NET_ADAPTER_H
#define QX_NET_ADAPTER_H

#include "qx-util/streams/STLString.h"

// The hardware address of the machine's network adapter, as twelve upper-case
// hexadecimal digits ("000000000000" when there is none to be read).
class QXNetAdapter {
public:
	// Linux names no interface "en0": the adapter is the first interface that is
	// not a loopback and has a link-level address.
	static STLString GetMacAddress();

	// The address of the named interface; zeros when it does not exist or has
	// no link-level address.
	static STLString GetMacAddressOf(const char* interfaceName);
};

#endif
