/*
 * Sets up a libcurl easy handle from a request, gathers the response while libcurl calls back, and
 * turns a libcurl result into an error with a description. Configure comes before the transfer
 * runs; during it OnHeaderLine and OnBody get the object back from their data pointer and feed
 * mResponse and mSink. ErrorFor is meant for after the end, as it reads the error buffer libcurl
 * filled. The trust store is shared by the whole process and read by each Configure.
 */
#include "platform/url/PlatformURLTransfer.h"

#include "platform/curl/PlatformCurl.h"
#include "platform/url/PlatformURLRequest.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char* const kLoadedSchemes = "http,https";

// empty: the system's authorities
std::string sTrustStore;

bool IsBlank(char c) {
	return c == ' ' || c == '\t';
}

// The URL as it may appear in a log: without user name and password.
std::string LoggableURL(const std::string& text) {
	const CurlModule* curl = PlatformCurl();
	CURLU* url = curl ? curl->url() : nullptr;
	if (!url) return "(none)";
	// Text that does not parse is replaced as a whole, because a user name or password in it could
	// not be found and cut out. In a URL that parses, user:pw@host becomes host.
	std::string loggable = "(not a URL)";
	if (curl->url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
		curl->url_set(url, CURLUPART_USER, nullptr, 0);
		curl->url_set(url, CURLUPART_PASSWORD, nullptr, 0);
		char* cleaned = nullptr;
		if (curl->url_get(url, CURLUPART_URL, &cleaned, 0) == CURLUE_OK && cleaned) loggable = cleaned;
		curl->free(cleaned);
	}
	curl->url_cleanup(url);
	return loggable;
}

const char* Describe(PlatformURLError::Code code) {
	// With no default case, a compiler that checks enum switches can point out a code that has no
	// text; UNKNOWN goes on to the last return.
	switch (code) {
	case PlatformURLError::NONE: return "no error";
	case PlatformURLError::CANCELLED: return "cancelled";
	case PlatformURLError::BAD_URL: return "bad URL";
	case PlatformURLError::UNSUPPORTED_URL: return "unsupported URL";
	case PlatformURLError::CANNOT_FIND_HOST: return "A server with the specified hostname could not be found.";
	case PlatformURLError::CANNOT_CONNECT_TO_HOST: return "Could not connect to the server.";
	case PlatformURLError::TIMED_OUT: return "The request timed out.";
	case PlatformURLError::NETWORK_CONNECTION_LOST: return "The network connection was lost.";
	case PlatformURLError::TOO_MANY_REDIRECTS: return "too many HTTP redirects";
	case PlatformURLError::SECURE_CONNECTION_FAILED: return "An SSL error has occurred and a secure connection to the server cannot be made.";
	case PlatformURLError::SERVER_CERTIFICATE_UNTRUSTED: return "The certificate for this server is invalid.";
	case PlatformURLError::CANNOT_CREATE_CONNECTION: return "The connection could not be created.";
	case PlatformURLError::UNKNOWN: break;
	}
	return "unknown error";
}

PlatformURLError::Code CodeFor(CURLcode result) {
	// Several libcurl results fold into one code, so the finer cause survives only in the reason
	// text that ErrorFor adds.
	switch (result) {
	case CURLE_OK: return PlatformURLError::NONE;
	case CURLE_URL_MALFORMAT: return PlatformURLError::BAD_URL;
	case CURLE_UNSUPPORTED_PROTOCOL: return PlatformURLError::UNSUPPORTED_URL;
	case CURLE_COULDNT_RESOLVE_HOST:
	case CURLE_COULDNT_RESOLVE_PROXY: return PlatformURLError::CANNOT_FIND_HOST;
	case CURLE_COULDNT_CONNECT: return PlatformURLError::CANNOT_CONNECT_TO_HOST;
	case CURLE_OPERATION_TIMEDOUT: return PlatformURLError::TIMED_OUT;
	case CURLE_GOT_NOTHING:
	case CURLE_RECV_ERROR:
	case CURLE_SEND_ERROR:
	case CURLE_PARTIAL_FILE:
	case CURLE_HTTP2:
	case CURLE_HTTP2_STREAM: return PlatformURLError::NETWORK_CONNECTION_LOST;
	case CURLE_TOO_MANY_REDIRECTS: return PlatformURLError::TOO_MANY_REDIRECTS;
	case CURLE_PEER_FAILED_VERIFICATION:
	case CURLE_SSL_CACERT_BADFILE:
	case CURLE_SSL_ISSUER_ERROR:
	case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
	case CURLE_SSL_INVALIDCERTSTATUS: return PlatformURLError::SERVER_CERTIFICATE_UNTRUSTED;
	case CURLE_SSL_CONNECT_ERROR:
	case CURLE_SSL_CERTPROBLEM:
	case CURLE_SSL_CIPHER:
	case CURLE_USE_SSL_FAILED: return PlatformURLError::SECURE_CONNECTION_FAILED;
	default: return PlatformURLError::UNKNOWN;
	}
}

// Seconds to whole milliseconds for libcurl, at least 1 so that a tiny
// limit still limits; 0 (no limit) for none.
long TimeoutMilliseconds(double seconds) {
	// Written as a negation so that NaN, which fails every comparison, also gives 0. A limit of
	// 0.0004 s is 0.4 ms and rounds up to 1; 1.5 s gives 1500.
	if (!(seconds > 0.0)) return 0;
	const double milliseconds = std::ceil(seconds * 1000.0);
	// The cast of a double beyond the range of long is undefined, so huge values and infinity are
	// caught first.
	return milliseconds >= static_cast<double>(LONG_MAX) ? LONG_MAX : static_cast<long>(milliseconds);
}

} // namespace

PlatformURLTransfer::PlatformURLTransfer() {
	// without libcurl the transfer is never ready
	if (const CurlModule* curl = PlatformCurl()) mEasy = curl->easy_init();
}

PlatformURLTransfer::~PlatformURLTransfer() {
	if (!mEasy) return;
	// The handle refers to the header list without owning it, so the handle goes first and the
	// list after it.
	PlatformCurl()->easy_cleanup(mEasy);
	PlatformCurl()->slist_free_all(mHeaderLines);
}

bool PlatformURLTransfer::Configure(const PlatformURLRequest& request, BodySink sink) {
	if (!mEasy) return false;
	mSink = std::move(sink);
	// Kept in the object because ErrorFor names this URL after the request may be gone.
	mURL = request.URL();
	mResponse = PlatformURLResponse();
	mResponseComplete = false;

	const CurlModule* curl = PlatformCurl();
	CURLcode result = CURLE_OK;
	// After the first refusal the later options are skipped, so result keeps the first failure.
	// libcurl takes the value as a variadic argument, so its type must be exact: 1L rather than 1,
	// and curl_off_t for the body size.
	auto set = [&](CURLoption option, auto value) {
		if (result == CURLE_OK) result = curl->easy_setopt(mEasy, option, value);
	};
	set(CURLOPT_URL, mURL.c_str());
	set(CURLOPT_PROTOCOLS_STR, kLoadedSchemes);
	set(CURLOPT_REDIR_PROTOCOLS_STR, kLoadedSchemes);
	set(CURLOPT_FOLLOWLOCATION, 1L);
	set(CURLOPT_MAXREDIRS, kMaxRedirections);
	set(CURLOPT_SSL_VERIFYPEER, 1L);
	set(CURLOPT_SSL_VERIFYHOST, 2L);
	if (!sTrustStore.empty()) set(CURLOPT_CAINFO, sTrustStore.c_str());
	set(CURLOPT_NOSIGNAL, 1L);
	set(CURLOPT_ERRORBUFFER, mErrorText);
	// One figure bounds both the whole transfer and its connect phase.
	const long timeout = TimeoutMilliseconds(request.TimeoutSeconds());
	set(CURLOPT_TIMEOUT_MS, timeout);
	set(CURLOPT_CONNECTTIMEOUT_MS, timeout);
	set(CURLOPT_HEADERFUNCTION, &PlatformURLTransfer::OnHeaderLine);
	set(CURLOPT_HEADERDATA, static_cast<void*>(this));
	set(CURLOPT_WRITEFUNCTION, &PlatformURLTransfer::OnBody);
	set(CURLOPT_WRITEDATA, static_cast<void*>(this));

	const std::string& method = request.Method();
	const std::vector<uint8_t>& body = request.Body();
	// A POST sends its body even when that is empty. A PUT with 3 bytes sends them, a PUT with
	// none sends no body, and bytes set on a GET or HEAD stay behind.
	const bool sendsBody = method == "POST" || (!body.empty() && method != "GET" && method != "HEAD");
	if (method == "GET") {
		set(CURLOPT_HTTPGET, 1L);
	} else if (method == "HEAD") {
		set(CURLOPT_NOBODY, 1L);
	} else if (method == "POST") {
		set(CURLOPT_POST, 1L);
	} else {
		set(CURLOPT_CUSTOMREQUEST, method.c_str());
	}
	// The size must be set before the copy is asked for: libcurl then copies that many bytes, zero
	// bytes included, where it would otherwise stop at the first zero.
	if (sendsBody) {
		set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
		set(CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
	}

	// The list of an earlier call is dropped, so its fields do not carry over into this request.
	curl->slist_free_all(mHeaderLines);
	mHeaderLines = nullptr;
	bool listOK = true;
	auto append = [&](const std::string& line) {
		// A failed append returns null and leaves the old list as it was; keeping the old head
		// means the list can still be freed.
		curl_slist* grown = curl->slist_append(mHeaderLines, line.c_str());
		if (grown) {
			mHeaderLines = grown;
		} else {
			listOK = false;
		}
	};
	for (const PlatformURLRequest::HeaderField& field : request.Fields()) {
		// "name;" is how libcurl sends a field with an empty value
		append(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
	}
	// the platform sends a body at once, without waiting for a go-ahead
	if (!request.ValueForField("Expect")) append("Expect:");
	set(CURLOPT_HTTPHEADER, mHeaderLines);
	// The list needs its own flag, since a failed append does not show in result.
	return result == CURLE_OK && listOK;
}

void PlatformURLTransfer::SetTrustStore(const char* caFile) {
	// Null goes back to the system's authorities. A handle already configured keeps its setting,
	// as libcurl copies string options.
	sTrustStore = caFile ? caFile : "";
}

size_t PlatformURLTransfer::OnHeaderLine(char* bytes, size_t size, size_t count, void* transfer) {
	const size_t length = size * count;
	static_cast<PlatformURLTransfer*>(transfer)->ReadHeaderLine(bytes, length);
	// libcurl ends the transfer with an error when a callback returns another count, so lines that
	// are ignored are still reported as taken.
	return length;
}

size_t PlatformURLTransfer::OnBody(char* bytes, size_t size, size_t count, void* transfer) {
	const size_t length = size * count;
	PlatformURLTransfer* self = static_cast<PlatformURLTransfer*>(transfer);
	if (self->mSink && length) self->mSink(reinterpret_cast<const uint8_t*>(bytes), length);
	return length;
}

// Called line by line: a status line, the fields, then an empty line that closes the block. The
// bytes have no closing zero, so the searches are bounded by length.
void PlatformURLTransfer::ReadHeaderLine(const char* line, size_t length) {
	while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;

	// every response of the transfer (informational ones, redirections
	// followed) starts with its status line; only the last one counts
	if (length >= 5 && strncmp(line, "HTTP/", 5) == 0) {
		mResponse = PlatformURLResponse();
		mResponseComplete = false;
		const char* space = static_cast<const char*>(memchr(line, ' ', length));
		if (space) {
			uint32_t status = 0;
			// For "HTTP/1.1 404 Not Found" the value runs 4, 40, 404 and stops at the blank. The
			// bound of 1000 ends a longer run of digits after four, well before it could overflow.
			for (const char* digit = space + 1; digit < line + length && *digit >= '0' && *digit <= '9' && status < 1000; ++digit) {
				status = status * 10 + static_cast<uint32_t>(*digit - '0');
			}
			mResponse.statusCode = status;
		}
		return;
	}
	// trailer fields after the body belong to no reported response
	if (mResponseComplete) return;

	if (length == 0) {
		mResponseComplete = true;
		char* effective = nullptr;
		// The string belongs to libcurl and is copied at once. If a redirection is followed, the
		// next status line resets the response and this is asked again.
		if (PlatformCurl()->easy_getinfo(mEasy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) mResponse.url = effective;
		for (const PlatformURLResponse::HeaderField& field : mResponse.headerFields) {
			if (strcasecmp(field.name.c_str(), "Content-Length") != 0) continue;
			const char* digits = field.value.c_str();
			char* end = nullptr;
			// The digit test comes first because strtoll would also take leading blanks and a
			// sign. "512" gives 512; "512, 512", made by joining two fields, stops at the comma
			// and leaves the length at -1.
			const long long announced = *digits >= '0' && *digits <= '9' ? strtoll(digits, &end, 10) : -1;
			mResponse.expectedContentLength = end && *end == '\0' && announced >= 0 ? announced : -1;
		}
		return;
	}

	const char* colon = static_cast<const char*>(memchr(line, ':', length));
	// A line with no colon, or with nothing before it, is no field and is skipped.
	if (!colon || colon == line) return;
	std::string name(line, colon - line);
	const char* value = colon + 1;
	const char* end = line + length;
	while (value < end && IsBlank(*value)) ++value;
	while (end > value && IsBlank(end[-1])) --end;
	for (PlatformURLResponse::HeaderField& field : mResponse.headerFields) {
		if (strcasecmp(field.name.c_str(), name.c_str()) == 0) {
			field.value += ", ";
			field.value.append(value, end - value);
			return;
		}
	}
	mResponse.headerFields.push_back({std::move(name), std::string(value, end - value)});
}

PlatformURLError PlatformURLTransfer::ErrorFor(CURLcode result) const {
	// When this gives a text it becomes the reason in place of libcurl's; the code is the same
	// either way.
	const std::string missing = PlatformCurlMissingAuthorities(mEasy, result, sTrustStore.c_str());
	if (!missing.empty()) return MakeError(CodeFor(result), mURL, missing.c_str());
	// The buffer can be empty even on failure, and then libcurl's general text for the result is
	// used.
	return MakeError(CodeFor(result), mURL, mErrorText[0] ? mErrorText : PlatformCurl()->easy_strerror(result));
}

PlatformURLError PlatformURLTransfer::MakeError(PlatformURLError::Code code, const std::string& url, const char* reason) {
	PlatformURLError error;
	error.code = code;
	error.description = Describe(code);
	// The reason must not be null, since it is appended as a C string. The URL goes through
	// LoggableURL so that its credentials stay out of the error.
	error.userInfo = "{url = " + LoggableURL(url) + "; reason = " + reason + "}";
	return error;
}
