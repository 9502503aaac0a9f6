#include "kivo-http-client/KIVOHttpTaskCurl.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-http-client/KIVOUrlMgrCurl.h"
#include "platform/curl/PlatformCurl.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/QXVfsFileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Only the web's own schemes: a URL or a redirection never reaches files,
// mail or anything else libcurl could speak.
const char* const kAllowedProtocols = "http,https";

// Header names whose values stay out of the verbose trace.
const char* const kSecretHeaders[] = {"authorization", "cookie", "proxy-authorization", "set-cookie"};

void ReportCurlError(CURLcode result) {
	if (result != CURLE_OK) QXLogOut::Print("%s\n", PlatformCurl()->easy_strerror(result));
}

bool IsHeaderSpace(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWithNoCase(const char* text, size_t size, const char* prefix) {
	const size_t prefixSize = strlen(prefix);
	return size >= prefixSize && strncasecmp(text, prefix, prefixSize) == 0;
}

bool ContainsNoCase(const char* text, size_t size, const char* word) {
	const size_t wordSize = strlen(word);
	for (size_t i = 0; i + wordSize <= size; ++i) {
		if (strncasecmp(text + i, word, wordSize) == 0) return true;
	}
	return false;
}

// The number a content-length line announces, read as atoi reads it from
// the line's 17th byte: 0 for a negative number or none, and no more than
// the limit plus one, however many digits follow.
uint64_t ReadAnnouncedLength(const char* line, size_t size, uint64_t limit) {
	size_t index = 16;
	while (index < size && IsHeaderSpace(line[index])) ++index;
	if (index < size && line[index] == '+') ++index;
	uint64_t length = 0;
	for (; index < size && line[index] >= '0' && line[index] <= '9'; ++index) {
		length = length * 10 + static_cast<uint64_t>(line[index] - '0');
		if (length > limit) return limit + 1;
	}
	return length;
}

// The line with the user name and password of every URL in it hidden:
// libcurl quotes whole URLs in its notes (a redirection's target), and names
// the user of a URL's credentials in its note on the authentication used.
std::string WithoutUrlCredentials(const char* line, size_t size) {
	std::string text(line, size);
	const char* const userNote = " with user '";
	const size_t user = text.find(userNote);
	if (user != std::string::npos) {
		const size_t name = user + strlen(userNote);
		const size_t close = text.find('\'', name);
		text.replace(name, (close == std::string::npos ? text.size() : close) - name, "[hidden]");
	}
	for (size_t scheme = text.find("://"); scheme != std::string::npos; scheme = text.find("://", scheme + 3)) {
		const size_t host = scheme + 3;
		const size_t end = std::min(text.find_first_of("/?#'\" \t<>", host), text.size());
		const size_t at = text.rfind('@', end - 1);
		if (at == std::string::npos || at < host || end == host) continue;
		text.replace(host, at - host, "[hidden]");
	}
	return text;
}

// The whole file through the virtual file system.
bool ReadVirtualFile(const STLString& path, STLString& bytes) {
	QXFileStream file;
	if (!file.OpenForRead(path.c_str())) return false;
	bytes.assign(file.GetLength(), '\0');
	const uint32_t read = bytes.empty() ? 0 : file.ReadBytes(&bytes[0], static_cast<uint32_t>(bytes.size()));
	file.Close();
	return read == bytes.size();
}

} // namespace

KIVOHttpTaskCurl::KIVOHttpTaskCurl() {
	RTTIBase::SimpleRTTI<KIVOHttpTaskBase>(this);
	ResetTransfer();
}

KIVOHttpTaskCurl::~KIVOHttpTaskCurl() {
	// the script runtime may close while a transfer is running
	if (mManager) mManager->DetachTask(*this);
	ClearTransfer();
}

KIVOLuaClass* KIVOHttpTaskCurl::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOHttpTaskCurl>::Get();
}

void KIVOHttpTaskCurl::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOHttpTaskCurl>::Get()->FinishRegistration();
}

template <typename T>
void KIVOHttpTaskCurl::SetOption(CURLoption option, T value) {
	static_assert(std::is_same<T, long>::value || std::is_pointer<T>::value || std::is_same<T, curl_off_t>::value,
		"libcurl reads numeric options as long through its varargs");
	EnsureEasyHandle();
	if (mEasyHandle) ReportCurlError(PlatformCurl()->easy_setopt(mEasyHandle, option, value));
}

void KIVOHttpTaskCurl::BeginAsync() {
	KIVOUrlMgrCurl* manager = KIVOUrlMgrCurl::Find();
	if (!manager) return;
	// without a handle the manager completes the task as failed
	Prepare();
	manager->AttachTask(*this);
}

void KIVOHttpTaskCurl::RunBlocking() {
	if (!Prepare()) {
		CompleteCurlTransfer(CURLE_FAILED_INIT);
		return;
	}
	CompleteCurlTransfer(PlatformCurl()->easy_perform(mEasyHandle));
}

void KIVOHttpTaskCurl::ResetTransfer() {
	// the handle comes with the first setting or transfer: the class's own
	// instance, made when the class registers, loads no libcurl
	ClearTransfer();
}

void KIVOHttpTaskCurl::Configure(std::function<void()> setting) {
	// libcurl reads some settings only once the multi handle starts the
	// transfer: the transfer in flight keeps those it was started with
	if (mManager) {
		mDeferredSettings.push_back(std::move(setting));
	} else {
		setting();
	}
}

void KIVOHttpTaskCurl::ApplyDeferredSettings() {
	STLArray<std::function<void()>> settings;
	settings.swap(mDeferredSettings);
	for (const auto& setting : settings) setting();
}

void KIVOHttpTaskCurl::ClearTransfer() {
	// a cookie jar named during the last transfer is the one written below
	ApplyDeferredSettings();
	mUrl.clear();
	mTrustFile.clear();
	mBody.clear();
	mHasBody = false;
	mMemStream.Clear();
	mPresizedStream.SetBuffer(nullptr, 0, 0);
	mResponseBytes.Clear();
	mResponseHeaders.clear();
	mResponseCode = 0;
	mTarget = Target::NONE;
	if (mEasyHandle) {
		// libcurl writes the cookie jar here
		PlatformCurl()->easy_cleanup(mEasyHandle);
		mEasyHandle = nullptr;
	}
	if (mHeaderList) {
		PlatformCurl()->slist_free_all(mHeaderList);
		mHeaderList = nullptr;
	}
	mRetiredBodies.clear();
}

void KIVOHttpTaskCurl::EnsureEasyHandle() {
	if (mEasyHandle) return;
	// without libcurl the task has no handle and completes as failed
	const CurlModule* curl = PlatformCurl();
	mEasyHandle = curl ? curl->easy_init() : nullptr;
	if (!mEasyHandle) return;
	SetOption(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
	SetOption(CURLOPT_HEADERDATA, this);
	SetOption(CURLOPT_WRITEFUNCTION, &OnWriteData);
	SetOption(CURLOPT_WRITEDATA, this);
	SetOption(CURLOPT_FAILONERROR, 1L);
	SetOption(CURLOPT_NOPROGRESS, 0L);
	SetOption(CURLOPT_XFERINFODATA, this);
	SetOption(CURLOPT_XFERINFOFUNCTION, &OnProgress);
	SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
	SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
	SetOption(CURLOPT_CONNECTTIMEOUT, 0L);
	SetOption(CURLOPT_NOSIGNAL, 1L);
	SetOption(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
	SetOption(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
	SetOption(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
	// the verbose trace goes through our filter, never straight out
	SetOption(CURLOPT_DEBUGFUNCTION, &OnDebugText);
	SetOption(CURLOPT_DEBUGDATA, this);
}

KIVOHttpTaskCurl::Target KIVOHttpTaskCurl::BaseTarget() {
	return mTargetStream ? Target::SCRIPT : Target::MEMORY;
}

bool KIVOHttpTaskCurl::Prepare() {
	EnsureEasyHandle();
	if (!mEasyHandle) return false;
	ApplyDeferredSettings();
	mTarget = BaseTarget();
	mMemStream.Clear();
	mPresizedStream.SetBuffer(nullptr, 0, 0);
	BuildHeaderList();
	// also when empty: libcurl must not keep the list freed above
	SetOption(CURLOPT_HTTPHEADER, mHeaderList);
	SetOption(CURLOPT_CONNECTTIMEOUT, static_cast<long>(mConnectTimeout));
	SetOption(CURLOPT_FOLLOWLOCATION, static_cast<long>(mFollowRedirects));
	SetOption(CURLOPT_TIMEOUT, static_cast<long>(mTimeout));
	return true;
}

void KIVOHttpTaskCurl::BuildHeaderList() {
	if (mHeaderList) {
		PlatformCurl()->slist_free_all(mHeaderList);
		mHeaderList = nullptr;
	}
	char line[MAX_HEADER_LENGTH];
	for (const auto& header : mRequestHeaders) {
		const STLString& name = header.first;
		const STLString& value = header.second;
		if (name.size() + value.size() + 3 >= MAX_HEADER_LENGTH) {
			QXLogOut::Print("%s: request header \"%.64s\" is too long; left out\n", TypeName(), name.c_str());
			continue;
		}
		// a line break would end the header early and start one of the script's making
		if (name.find_first_of("\r\n") != STLString::npos || value.find_first_of("\r\n") != STLString::npos) {
			QXLogOut::Print("%s: request header \"%.64s\" holds a line break; left out\n", TypeName(), name.c_str());
			continue;
		}
		if (value.empty()) {
			snprintf(line, sizeof(line), "%s:", name.c_str());
		} else {
			snprintf(line, sizeof(line), "%s: %s", name.c_str(), value.c_str());
		}
		curl_slist* list = PlatformCurl()->slist_append(mHeaderList, line);
		if (!list) continue;
		mHeaderList = list;
	}
}

void KIVOHttpTaskCurl::CompleteCurlTransfer(CURLcode result) {
	ApplyDeferredSettings();
	long code = 0;
	// an HTTP error status ends the transfer as failed, but it is a response
	const bool answered = result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR;
	// said whatever the verbosity: without it every HTTPS task fails alike
	const std::string missing = PlatformCurlMissingAuthorities(mEasyHandle, result, mTrustFile.c_str());
	if (!missing.empty()) {
		QXLogOut::Print("%s: %s: %s\n", TypeName(), STLString::printable(WithoutUrlCredentials(mUrl.c_str(), mUrl.size()).c_str()).c_str(),
			missing.c_str());
	}
	if (mEasyHandle && answered && PlatformCurl()->easy_getinfo(mEasyHandle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
	mResponseCode = code > 0 && code <= static_cast<long>(UINT32_MAX) ? static_cast<uint32_t>(code) : 0;

	if (mTarget == Target::MEMORY) {
		const uint32_t length = mMemStream.GetLength();
		if (length && mResponseBytes.Init(length)) {
			mMemStream.SetCursor(0);
			mMemStream.ReadBytes(mResponseBytes.Data(), length);
		}
		mMemStream.Clear();
	} else if (mTarget == Target::PRESIZED) {
		// only what arrived: a HEAD, an error status or a cut body announce more
		const uint32_t received = mPresizedStream.GetCursor();
		if (received < mResponseBytes.Size()) mResponseBytes.Resize(received);
	}
	mPresizedStream.SetBuffer(nullptr, 0, 0);
	mTarget = Target::NONE;
	mRetiredBodies.clear();
	CompleteRequest();
}

void KIVOHttpTaskCurl::SetRequestBody(const void* bytes, size_t size) {
	// a running transfer reads the old body in place until it ends
	if (mManager) mRetiredBodies.push_back(std::move(mBody));
	const uint8_t* first = static_cast<const uint8_t*>(bytes);
	mBody.assign(first, first + size);
	mHasBody = true;
	Configure([this] { ApplyBody(); });
}

void KIVOHttpTaskCurl::ApplyBody() {
	SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mBody.size()));
	// never null: libcurl would read the body from standard input then
	SetOption(CURLOPT_POSTFIELDS, mBody.empty() ? "" : reinterpret_cast<const char*>(mBody.data()));
}

void KIVOHttpTaskCurl::SetCookieFile(const char* path) {
	// an empty name switches cookies on without a file; any other name is a
	// file of the engine's working directory, never libcurl's "-" for stdin
	if (!*path) {
		Configure([this] { SetOption(CURLOPT_COOKIEFILE, ""); });
		return;
	}
	const STLString file = QXFileTools::GetAbsoluteFilePath(path);
	if (!QXVfsFileSystem::Get().FindMountForPath(file)) {
		Configure([this, file] { SetOption(CURLOPT_COOKIEFILE, file.c_str()); });
		return;
	}
	// libcurl cannot open a file inside a mounted archive: its lines are read
	// here and handed over as the cookie file would hand them; one that
	// cannot be read switches cookies on without any, as libcurl does
	STLString lines;
	if (!ReadVirtualFile(file, lines)) lines.clear();
	Configure([this, lines] {
		SetOption(CURLOPT_COOKIEFILE, "");
		for (size_t start = 0; start < lines.size();) {
			size_t end = lines.find('\n', start);
			if (end == STLString::npos) end = lines.size();
			STLString line = lines.substr(start, end - start);
			if (!line.empty() && line.back() == '\r') line.pop_back();
			if (!line.empty()) SetOption(CURLOPT_COOKIELIST, line.c_str());
			start = end + 1;
		}
	});
}

void KIVOHttpTaskCurl::SetCookieJar(const char* path) {
	// "-" would print every cookie to standard output
	const STLString file = *path ? QXFileTools::GetAbsoluteFilePath(path) : STLString();
	// archives are read-only: libcurl would write a host file in the mount's place
	if (!file.empty() && QXVfsFileSystem::Get().FindMountForPath(file)) {
		QXLogOut::Print("%s: cookie jar %s is inside a mounted archive, which is read-only; refused\n", TypeName(), path);
		return;
	}
	Configure([this, file] { SetOption(CURLOPT_COOKIEJAR, file.c_str()); });
}

void KIVOHttpTaskCurl::SetFailOnHttpError(bool flag) {
	Configure([this, flag] { SetOption(CURLOPT_FAILONERROR, flag ? 1L : 0L); });
}

void KIVOHttpTaskCurl::SetRequestUrl(const char* url) {
	mUrl = url;
	Configure([this, target = mUrl] { SetOption(CURLOPT_URL, target.c_str()); });
}

void KIVOHttpTaskCurl::SetUserAgentText(const char* text) {
	Configure([this, agent = STLString(text)] { SetOption(CURLOPT_USERAGENT, agent.c_str()); });
}

void KIVOHttpTaskCurl::SetHttpVerb(uint32_t verb) {
	Configure([this, verb] { ApplyVerb(verb); });
}

void KIVOHttpTaskCurl::ApplyVerb(uint32_t verb) {
	static const char* const kVerbs[] = {"GET", "HEAD", "POST", "PUT", "DELETE"};
	if (verb <= HTTP_DELETE) {
		// a body set for an earlier POST stays out of a GET or HEAD
		if (verb == HTTP_GET || verb == HTTP_HEAD) SetOption(CURLOPT_HTTPGET, 1L);
		SetOption(CURLOPT_CUSTOMREQUEST, kVerbs[verb]);
	}
	SetOption(CURLOPT_NOBODY, verb == HTTP_HEAD ? 1L : 0L);
	// and comes back for a verb that carries one
	if (verb >= HTTP_POST && verb <= HTTP_DELETE && mHasBody) ApplyBody();
}

void KIVOHttpTaskCurl::SetVerboseLog(bool flag) {
	Configure([this, flag] { SetOption(CURLOPT_VERBOSE, flag ? 1L : 0L); });
}

void KIVOHttpTaskCurl::SetCaFile(const char* path) {
	Configure([this, file = STLString(path)] {
		mTrustFile = file;
		SetOption(CURLOPT_CAINFO, file.c_str());
	});
}

void KIVOHttpTaskCurl::PresizeResponse(uint32_t length) {
	if (!mResponseBytes.Init(length)) return;
	// a body shorter than announced leaves zeros, not old heap contents
	memset(mResponseBytes.Data(), 0, length);
	mPresizedStream.SetBuffer(mResponseBytes.Data(), length, length);
	mPresizedStream.SetCursor(0);
	mTarget = Target::PRESIZED;
}

void KIVOHttpTaskCurl::SpillPresized() {
	const uint32_t taken = mPresizedStream.GetCursor();
	mMemStream.Clear();
	mMemStream.WriteBytes(mResponseBytes.Data(), taken);
	mPresizedStream.SetBuffer(nullptr, 0, 0);
	mTarget = Target::MEMORY;
}

void KIVOHttpTaskCurl::WriteBody(const char* bytes, uint32_t size) {
	switch (mTarget) {
	case Target::MEMORY:
		mMemStream.WriteBytes(bytes, size);
		break;
	case Target::PRESIZED:
		// more than was announced: the body is still received whole
		if (size > mResponseBytes.Size() - mPresizedStream.GetCursor()) {
			SpillPresized();
			mMemStream.WriteBytes(bytes, size);
		} else {
			mPresizedStream.WriteBytes(bytes, size);
		}
		break;
	case Target::SCRIPT: {
		// looked up on every write: the script may close or replace its stream
		QXStream* stream = mTargetStream ? mTargetStream->GetQXStream() : nullptr;
		if (stream) stream->WriteBytes(bytes, size);
		break;
	}
	case Target::NONE:
		break;
	}
}

size_t KIVOHttpTaskCurl::OnHeaderLine(char* bytes, size_t size, size_t count, void* userData) {
	KIVOHttpTaskCurl* task = static_cast<KIVOHttpTaskCurl*>(userData);
	const size_t length = size * count;
	const char* line = bytes;

	// a new response (after a redirection or an interim one): a pre-size
	// belonged to the response before
	if (length >= 5 && memcmp(line, "HTTP/", 5) == 0 && task->mTarget == Target::PRESIZED) {
		task->mPresizedStream.SetBuffer(nullptr, 0, 0);
		task->mResponseBytes.Clear();
		task->mTarget = task->BaseTarget();
	}

	const char* colon = static_cast<const char*>(memchr(line, ':', length));
	if (colon) {
		const char* begin = colon + 1;
		const char* end = line + length;
		while (begin < end && IsHeaderSpace(*begin)) ++begin;
		while (end > begin && IsHeaderSpace(end[-1])) --end;
		task->AddResponseHeader(STLString(line, colon - line), STLString(begin, end - begin));
	}

	// only the lower-case spelling pre-sizes, and only a body that has not
	// begun and goes to no script stream
	if (length >= 14 && memcmp(line, "content-length", 14) == 0 && task->mTarget == Target::MEMORY &&
		task->mMemStream.GetLength() == 0) {
		const uint64_t announced = ReadAnnouncedLength(line, length, MAX_PRESIZED_LENGTH);
		if (announced > 0 && announced <= MAX_PRESIZED_LENGTH) task->PresizeResponse(static_cast<uint32_t>(announced));
	}
	return length;
}

size_t KIVOHttpTaskCurl::OnWriteData(char* bytes, size_t size, size_t count, void* userData) {
	KIVOHttpTaskCurl* task = static_cast<KIVOHttpTaskCurl*>(userData);
	const size_t length = size * count;
	// libcurl hands over at most CURL_MAX_WRITE_SIZE at a time
	task->WriteBody(bytes, static_cast<uint32_t>(length));
	return length;
}

int KIVOHttpTaskCurl::OnProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t) {
	KIVOHttpTaskCurl* task = static_cast<KIVOHttpTaskCurl*>(userData);
	if (downloadTotal != 0) {
		task->mProgress = static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(downloadTotal));
	}
	if (task->mProgress > 1.0f) task->mProgress = 1.0f;
	if (task->mProgress < 0.0f) task->mProgress = 0.0f;
	return 0;
}

int KIVOHttpTaskCurl::OnDebugText(CURL*, curl_infotype type, char* text, size_t size, void*) {
	const char* prefix = nullptr;
	switch (type) {
	case CURLINFO_TEXT: prefix = "* "; break;
	case CURLINFO_HEADER_IN: prefix = "< "; break;
	case CURLINFO_HEADER_OUT: prefix = "> "; break;
	default: return 0; // bodies and TLS records stay out of the trace
	}
	const char* end = text + size;
	for (const char* line = text; line < end;) {
		const char* next = static_cast<const char*>(memchr(line, '\n', end - line));
		const char* lineEnd = next ? next : end;
		size_t lineSize = static_cast<size_t>(lineEnd - line);
		if (lineSize && line[lineSize - 1] == '\r') --lineSize;
		bool secret = false;
		if (type == CURLINFO_TEXT) {
			// libcurl's own notes about cookies quote their values
			secret = ContainsNoCase(line, lineSize, "cookie");
		} else {
			for (const char* name : kSecretHeaders) {
				const size_t nameSize = strlen(name);
				if (StartsWithNoCase(line, lineSize, name) && lineSize > nameSize && line[nameSize] == ':') secret = true;
			}
		}
		if (secret) {
			const char* colon = static_cast<const char*>(memchr(line, ':', lineSize));
			const int shown = colon && type != CURLINFO_TEXT ? static_cast<int>(colon - line) : 0;
			QXLogOut::Print("%s%.*s%s\n", prefix, shown, line, shown ? ": [hidden]" : "[a cookie note, hidden]");
		} else if (lineSize) {
			QXLogOut::Print("%s%s\n", prefix, WithoutUrlCredentials(line, lineSize).c_str());
		}
		line = next ? next + 1 : end;
	}
	return 0;
}
