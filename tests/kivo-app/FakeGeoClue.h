#ifndef FAKE_GEOCLUE_H
#define FAKE_GEOCLUE_H

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GTestDBus GTestDBus;

// A GeoClue2 service of the test's own: a private message bus (dbus-daemon)
// made the system bus for this process, on which a manager hands out one
// client whose Start reports one location. It answers through GLib's
// default main context, which the host's loop turns.
class FakeGeoClue {
public:
	FakeGeoClue(double latitude, double longitude, double altitude, double accuracy);
	~FakeGeoClue();
	FakeGeoClue(const FakeGeoClue&) = delete;
	FakeGeoClue& operator=(const FakeGeoClue&) = delete;

	bool IsUp() const { return mConnection != nullptr; }
	bool Started() const { return mStarted; }
	const char* DesktopId() const { return mDesktopId; }

	double latitude;
	double longitude;
	double altitude;
	double accuracy;

private:
	static void OnMethodCall(GDBusConnection* connection, const char* sender, const char* path,
		const char* interface, const char* method, struct _GVariant* parameters,
		struct _GDBusMethodInvocation* invocation, void* self);
	static struct _GVariant* OnGetProperty(GDBusConnection* connection, const char* sender, const char* path,
		const char* interface, const char* property, struct _GError** error, void* self);
	static int OnSetProperty(GDBusConnection* connection, const char* sender, const char* path,
		const char* interface, const char* property, struct _GVariant* value, struct _GError** error, void* self);

	GTestDBus* mBus = nullptr;
	GDBusConnection* mConnection = nullptr;
	unsigned mRegistrations[3] = {};
	bool mStarted = false;
	char mDesktopId[128] = {};
};

#endif
