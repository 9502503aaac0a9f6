/*
 * Holds what a load needs and refuses, without a word, text that could not go out as a URL, a
 * method or a header field. The constructor, SetMethod and AddValue skip bad input and return
 * nothing, so a caller sees a refusal only through HasURL, Method or ValueForField.
 * PlatformURLTransfer reads the stored parts when it sets up its libcurl handle.
 */
#include "platform/url/PlatformURLRequest.h"

#include "platform/curl/PlatformCurl.h"

#include <strings.h>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text) {
	const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
	while (*at) {
		const unsigned char lead = *at++;
		if (lead < 0x80) continue;
		int following = 0;
		uint32_t codepoint = 0;
		uint32_t least = 0;
		if ((lead & 0xE0) == 0xC0) {
			// The bytes C3 A9 give 0x03 here, then (0x03 << 6) | 0x29 = 0xE9, which is at least
			// 0x80 and passes; C0 80 gives 0 and is refused as overlong.
			following = 1;
			codepoint = lead & 0x1F;
			least = 0x80;
		} else if ((lead & 0xF0) == 0xE0) {
			following = 2;
			codepoint = lead & 0x0F;
			least = 0x800;
		} else if ((lead & 0xF8) == 0xF0) {
			following = 3;
			codepoint = lead & 0x07;
			least = 0x10000;
		} else {
			return false;
		}
		for (int i = 0; i < following; ++i) {
			// The closing zero is no continuation byte, so a sequence cut short fails here before
			// the pointer can pass the end of the text.
			if ((*at & 0xC0) != 0x80) return false;
			codepoint = (codepoint << 6) | (*at++ & 0x3F);
		}
		if (codepoint < least || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return false;
	}
	return true;
}

bool BreaksHeaderLine(const char* text) {
	for (; *text; ++text) {
		if (*text == '\r' || *text == '\n') return true;
	}
	return false;
}

bool IsFieldName(const char* name) {
	if (!*name) return false;
	for (const char* at = name; *at; ++at) {
		const unsigned char c = static_cast<unsigned char>(*at);
		if (c <= ' ' || c == ':' || c >= 0x7F) return false;
	}
	return true;
}

} // namespace

bool PlatformURLRequest::IsURL(const char* text) {
	if (!text || !*text || !IsValidUtf8(text)) return false;
	const CurlModule* curl = PlatformCurl();
	CURLU* url = curl ? curl->url() : nullptr;
	if (!url) return false;
	// any scheme makes a URL object; which schemes load is the loader's rule
	const bool parsed = curl->url_set(url, CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
	curl->url_cleanup(url);
	return parsed;
}

PlatformURLRequest::PlatformURLRequest(const char* text, uint32_t cachePolicy, double timeoutSeconds)
	: mCachePolicy(cachePolicy), mTimeoutSeconds(timeoutSeconds) {
	if (IsURL(text)) {
		mURL = text;
		mHasURL = true;
	}
}

void PlatformURLRequest::SetMethod(const char* method) {
	if (method && IsFieldName(method)) mMethod = method;
}

void PlatformURLRequest::AddValue(const char* value, const char* field) {
	if (!value || !field || !IsFieldName(field) || BreaksHeaderLine(value)) return;
	for (HeaderField& existing : mFields) {
		if (strcasecmp(existing.name.c_str(), field) == 0) {
			existing.value += ',';
			existing.value += value;
			return;
		}
	}
	mFields.push_back({field, value});
}

const std::string* PlatformURLRequest::ValueForField(const char* field) const {
	for (const HeaderField& existing : mFields) {
		if (strcasecmp(existing.name.c_str(), field) == 0) return &existing.value;
	}
	return nullptr;
}

void PlatformURLRequest::SetBody(const void* bytes, size_t size) {
	const uint8_t* first = static_cast<const uint8_t*>(bytes);
	// A null pointer with a size counts as an empty body; either way the earlier body is replaced.
	if (size && !first) size = 0;
	mBody.assign(first, first + size);
}
