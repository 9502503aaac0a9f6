#ifndef PLATFORM_URL_REQUEST_H
#define PLATFORM_URL_REQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A URL request as the platform's loader takes it: the URL, the method, the
// header fields, the body, the time-out and the cache policy. A request
// made from text that is not a URL has no URL; loading it fails.
class PlatformURLRequest {
public:
	enum CachePolicy : uint32_t {
		USE_PROTOCOL_CACHE_POLICY = 0,
		RELOAD_IGNORING_LOCAL_CACHE_DATA = 1,
	};

	struct HeaderField {
		std::string name;
		std::string value;
	};

	// Whether the text is a URL: valid UTF-8, and an absolute URL with a
	// scheme that the URL parser accepts. Any scheme makes a URL; only http
	// and https load.
	static bool IsURL(const char* text);

	// text may be null (no URL). A time-out of 0 or less sets no limit.
	PlatformURLRequest(const char* text, uint32_t cachePolicy, double timeoutSeconds);

	bool HasURL() const { return mHasURL; }
	const std::string& URL() const { return mURL; }
	uint32_t CachePolicy() const { return mCachePolicy; }
	double TimeoutSeconds() const { return mTimeoutSeconds; }

	// "GET" until set.
	void SetMethod(const char* method);
	const std::string& Method() const { return mMethod; }

	// Field names compare without regard to case: a value added to a field
	// that has one is appended to it after a comma. A name or value that
	// would break the request's header lines (empty or spaced name, a line
	// break in either) is refused.
	void AddValue(const char* value, const char* field);
	// null when the request has no such field
	const std::string* ValueForField(const char* field) const;
	const std::vector<HeaderField>& Fields() const { return mFields; }

	// The bytes are copied. GET and HEAD requests send no body.
	void SetBody(const void* bytes, size_t size);
	const std::vector<uint8_t>& Body() const { return mBody; }

private:
	std::string mURL;
	bool mHasURL = false;
	uint32_t mCachePolicy = USE_PROTOCOL_CACHE_POLICY;
	double mTimeoutSeconds = 0.0;
	std::string mMethod = "GET";
	std::vector<HeaderField> mFields;
	std::vector<uint8_t> mBody;
};

#endif
