#ifndef PLATFORM_CURL_MODULE_H
#define PLATFORM_CURL_MODULE_H

#include <curl/curl.h>

// libcurl brings some thirty libraries with it (TLS, Kerberos, LDAP, SSH),
// whose loading and set-up cost more than the rest of the engine's start:
// it is a module of its own, loaded by the first transfer. Most games never
// make one. The engine calls libcurl only through this table.
struct CurlModule {
	CURL* (*easy_init)();
	void (*easy_cleanup)(CURL* easy);
	// numeric options take a long, as for curl_easy_setopt itself
	CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
	CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
	CURLcode (*easy_perform)(CURL* easy);
	const char* (*easy_strerror)(CURLcode code);
	CURLM* (*multi_init)();
	CURLMcode (*multi_cleanup)(CURLM* multi);
	CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
	CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
	CURLMcode (*multi_perform)(CURLM* multi, int* running);
	CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int extraCount, int timeoutMs, int* ready);
	CURLMsg* (*multi_info_read)(CURLM* multi, int* queued);
	const char* (*multi_strerror)(CURLMcode code);
	curl_slist* (*slist_append)(curl_slist* list, const char* line);
	void (*slist_free_all)(curl_slist* list);
	CURLU* (*url)();
	void (*url_cleanup)(CURLU* url);
	CURLUcode (*url_set)(CURLU* url, CURLUPart part, const char* text, unsigned int flags);
	CURLUcode (*url_get)(CURLU* url, CURLUPart part, char** text, unsigned int flags);
	void (*free)(void* text);
};

// The table, its global set-up done (libcurl's is not thread-safe: the
// module's entry runs it once, under the loader's first call).
extern "C" const CurlModule* KivoCurlModule() __attribute__((weak));

#endif
