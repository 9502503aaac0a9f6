#include "kivo-app/KivoSignals.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"
#include "kivo-util/KIVOTaskThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// A load the end drops that holds a stream's lock, as a read holds its own
// through each chunk, until it is given up.
class LoadHoldingAStream : public KIVOTask {
public:
	explicit LoadHoldingAStream(FILE* stream) : mStream(stream) { RTTIBase::SimpleRTTI<KIVOTask>(this); }
	~LoadHoldingAStream() override { Withdraw(); }
	KIVOLuaClass* GetLuaClass() override { return nullptr; }
	bool IsDroppedAtEnd() const override { return true; }

	void RunTask() override {
		flockfile(mStream);
		std::unique_lock<std::mutex> hold(mMutex);
		mHolds = true;
		mHeld.notify_all();
		while (!mHeld.wait_for(hold, std::chrono::milliseconds(10), [this] { return IsAbandoned(); })) {
		}
		funlockfile(mStream);
	}

	void WaitUntilHeld() {
		std::unique_lock<std::mutex> hold(mMutex);
		mHeld.wait(hold, [this] { return mHolds; });
	}

private:
	FILE* mStream;
	std::mutex mMutex;
	std::condition_variable mHeld;
	bool mHolds = false;
};

} // namespace

// Once the ending's Lua part is over, a load whose result nobody will see is
// given up before anything waits, and only the run's own output is written:
// a stream a worker holds (the loader's own, through a long read) is no
// reason to wait.
TEST(KivoSignals, TheTeardownGivesUpARunningLoadAndWaitsForNoWorkersStream) {
	FILE* stream = fopen("/dev/null", "r");
	ASSERT_TRUE(stream);
	{
		KIVOTestContext context;
		AKUUtilSetupContext();
		ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()"), 0);
		KIVOTaskThread* worker = GlobalObject<KIVOTaskThread>("worker");
		ASSERT_TRUE(worker);
		LoadHoldingAStream load(stream);
		ASSERT_TRUE(load.Submit(*worker, std::make_shared<KIVOTaskSubscriber>()));
		load.WaitUntilHeld();
		RunOrEndProcess([] { KivoSignals::BeginTeardown(); }, "the teardown waited for a stream a worker holds");
		EXPECT_TRUE(load.IsAbandoned());
		KIVOTaskThread::StopCurrentWorkers();
	}
	fclose(stream);
}
