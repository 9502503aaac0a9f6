/*
 * Plays the GeoClue2 location service on a private bus so that a location client can run against
 * known values. The constructor starts the bus, points the system bus address at it, connects,
 * registers the manager, client and location objects, and claims the service name last. GLib then
 * calls the static handlers with the instance as user data. Start sets mStarted, which decides
 * what the Location, InUse and Active properties answer. The destructor takes everything down in
 * reverse order.
 */
#include "FakeGeoClue.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

namespace {

// The order of the interfaces matters: the constructor pairs them by index with its paths array.
// GLib also uses this text to turn away calls and property accesses that it doesn't declare.
const char* const kIntrospection = R"XML(
<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg name="client" type="o" direction="out"/></method>
    <method name="CreateClient"><arg name="client" type="o" direction="out"/></method>
    <method name="DeleteClient"><arg name="client" type="o" direction="in"/></method>
    <property name="InUse" type="b" access="read"/>
    <property name="AvailableAccuracyLevel" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <method name="Start"/>
    <method name="Stop"/>
    <property name="Location" type="o" access="read"/>
    <property name="DistanceThreshold" type="u" access="readwrite"/>
    <property name="TimeThreshold" type="u" access="readwrite"/>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="Active" type="b" access="read"/>
    <signal name="LocationUpdated"><arg name="old" type="o"/><arg name="new" type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
    <property name="Altitude" type="d" access="read"/>
    <property name="Speed" type="d" access="read"/>
    <property name="Heading" type="d" access="read"/>
    <property name="Description" type="s" access="read"/>
    <property name="Timestamp" type="(tt)" access="read"/>
  </interface>
</node>)XML";

const char* const kManagerPath = "/org/freedesktop/GeoClue2/Manager";
const char* const kClientPath = "/org/freedesktop/GeoClue2/Client/1";
const char* const kLocationPath = "/org/freedesktop/GeoClue2/Location/1";

} // namespace

FakeGeoClue::FakeGeoClue(double latitude, double longitude, double altitude, double accuracy)
	: latitude(latitude), longitude(longitude), altitude(altitude), accuracy(accuracy) {
	// With this variable set, a client library that honours it would go through the desktop portal
	// and not reach this service.
	unsetenv("GTK_USE_PORTAL");
	mBus = g_test_dbus_new(G_TEST_DBUS_NONE);
	g_test_dbus_up(mBus);
	const char* address = g_test_dbus_get_bus_address(mBus);
	// Leaves mConnection null, which IsUp() reports as false; the destructor copes with a
	// half-built instance.
	if (!address) return;
	// Has to happen before the code under test first connects to the system bus, so the fake must
	// be constructed before the launch.
	setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
	// The message bus flag makes GLib introduce itself to the daemon and obtain a unique name,
	// without which the daemon would route no messages here.
	mConnection = g_dbus_connection_new_for_address_sync(address,
		static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
			G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
		nullptr, nullptr, nullptr);
	if (!mConnection) return;
	GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
	// The casts bridge spelling only: the header declares the handlers without GLib's typedefs, so
	// that its users need not include GLib.
	static const GDBusInterfaceVTable vtable = {
		reinterpret_cast<GDBusInterfaceMethodCallFunc>(&FakeGeoClue::OnMethodCall),
		reinterpret_cast<GDBusInterfaceGetPropertyFunc>(&FakeGeoClue::OnGetProperty),
		reinterpret_cast<GDBusInterfaceSetPropertyFunc>(&FakeGeoClue::OnSetProperty),
		{},
	};
	const char* paths[] = {kManagerPath, kClientPath, kLocationPath};
	for (int i = 0; i < 3; ++i) {
		// A failed registration returns 0, which the destructor skips.
		mRegistrations[i] = g_dbus_connection_register_object(mConnection, paths[i], node->interfaces[i], &vtable,
			this, nullptr, nullptr);
	}
	// Each registration holds its own reference to its interface description, so the tree can go
	// now.
	g_dbus_node_info_unref(node);
	// Claimed after the objects are registered, so a client that sees the name finds them in
	// place.
	GVariant* reply = g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
		"org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.GeoClue2", 0u), nullptr,
		G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
	if (reply) g_variant_unref(reply);
}

FakeGeoClue::~FakeGeoClue() {
	if (mConnection) {
		for (unsigned registration : mRegistrations) {
			if (registration) g_dbus_connection_unregister_object(mConnection, registration);
		}
		g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
		g_object_unref(mConnection);
	}
	if (mBus) {
		// The daemon stops after the connection is closed, so the connection never sees its bus
		// vanish.
		g_test_dbus_down(mBus);
		g_object_unref(mBus);
	}
}

void FakeGeoClue::OnMethodCall(GDBusConnection* connection, const char*, const char*, const char*,
	const char* method, GVariant*, GDBusMethodInvocation* invocation, void* self) {
	auto* fake = static_cast<FakeGeoClue*>(self);
	// Both calls hand out the same single client, however often they are made.
	if (strcmp(method, "GetClient") == 0 || strcmp(method, "CreateClient") == 0) {
		g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kClientPath));
		return;
	}
	if (strcmp(method, "Start") == 0) {
		// Set before the signal goes out: a client that reads Location in response must get the
		// real path and not "/".
		fake->mStarted = true;
		g_dbus_method_invocation_return_value(invocation, nullptr);
		// Sent after the reply to Start. The old location is "/", meaning there was none before.
		g_dbus_connection_emit_signal(connection, nullptr, kClientPath, "org.freedesktop.GeoClue2.Client",
			"LocationUpdated", g_variant_new("(oo)", "/", kLocationPath), nullptr);
		return;
	}
	// Stop and DeleteClient end here. They need an empty reply, or the caller would wait for its
	// timeout. Stop leaves mStarted set, so Started() tells whether a start ever happened.
	g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* FakeGeoClue::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
	const char* property, GError**, void* self) {
	auto* fake = static_cast<FakeGeoClue*>(self);
	// The coordinates are read from the public fields at each request, so a changed field shows in
	// the next answer.
	if (strcmp(property, "Latitude") == 0) return g_variant_new_double(fake->latitude);
	if (strcmp(property, "Longitude") == 0) return g_variant_new_double(fake->longitude);
	if (strcmp(property, "Altitude") == 0) return g_variant_new_double(fake->altitude);
	if (strcmp(property, "Accuracy") == 0) return g_variant_new_double(fake->accuracy);
	// GeoClue2 uses -1 for a speed or heading that is unknown.
	if (strcmp(property, "Speed") == 0 || strcmp(property, "Heading") == 0) return g_variant_new_double(-1.0);
	if (strcmp(property, "Description") == 0) return g_variant_new_string("fake");
	if (strcmp(property, "Timestamp") == 0) return g_variant_new("(tt)", static_cast<guint64>(1000), static_cast<guint64>(0));
	if (strcmp(property, "Location") == 0) {
		return g_variant_new_object_path(fake->mStarted ? kLocationPath : "/");
	}
	if (strcmp(property, "DesktopId") == 0) return g_variant_new_string(fake->mDesktopId);
	if (strcmp(property, "InUse") == 0 || strcmp(property, "Active") == 0) return g_variant_new_boolean(fake->mStarted);
	// The properties left over are all declared with type u, so one unsigned value serves them. A
	// new property of another type needs a branch of its own above.
	return g_variant_new_uint32(8);
}

int FakeGeoClue::OnSetProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
	GVariant* value, GError**, void* self) {
	auto* fake = static_cast<FakeGeoClue*>(self);
	if (strcmp(property, "DesktopId") == 0 && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
		// Keeps at most 127 characters and a terminator; a longer id is cut.
		g_strlcpy(fake->mDesktopId, g_variant_get_string(value, nullptr), sizeof(fake->mDesktopId));
	}
	// Writes to the other properties are accepted and dropped. FALSE would oblige the handler to
	// fill in an error.
	return TRUE;
}
