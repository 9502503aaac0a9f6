#ifndef HTTP_TASK_FIXTURE_H
#define HTTP_TASK_FIXTURE_H

#include "HttpTestServer.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-http-client/KIVOHttpTaskCurl.h"

#include <gtest/gtest.h>

#include <string>

// A context set up as the host sets it up (utilities and the HTTP client),
// and a plain HTTP server of the test's own. Scripts reach the server
// through the global `url`.
class HttpTaskTest : public ::testing::Test {
protected:
	void SetUp() override;

	// Runs a script; a script error fails the test.
	void Run(const std::string& script);
	// The script expression's value, through tostring.
	std::string Value(const std::string& expression);
	// The curl task in the global.
	KIVOHttpTaskCurl* Task(const char* global);
	// Pumps the URL manager until no transfer is attached.
	void PumpUntilIdle();
	// The response bytes of the task in the global.
	std::string Body(const char* global);

	KIVOTestContext mContext;
	HttpTestServer mServer;
};

// The bytes the server sends for /bytes/N and its kin.
std::string ServerPattern(size_t count);

#endif
