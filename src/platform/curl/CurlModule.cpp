#include "platform/curl/CurlModule.h"

extern "C" const CurlModule* KivoCurlModule() {
	static const CurlModule* const module = [] {
		static const CurlModule table = {
			curl_easy_init,
			curl_easy_cleanup,
			curl_easy_setopt,
			curl_easy_getinfo,
			curl_easy_perform,
			curl_easy_strerror,
			curl_multi_init,
			curl_multi_cleanup,
			curl_multi_add_handle,
			curl_multi_remove_handle,
			curl_multi_perform,
			curl_multi_poll,
			curl_multi_info_read,
			curl_multi_strerror,
			curl_slist_append,
			curl_slist_free_all,
			curl_url,
			curl_url_cleanup,
			curl_url_set,
			curl_url_get,
			curl_free,
		};
		// without it every transfer fails: the table goes out all the same,
		// and the failure shows on the first transfer
		curl_global_init(CURL_GLOBAL_DEFAULT);
		return &table;
	}();
	return module;
}
