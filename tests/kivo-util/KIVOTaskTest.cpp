#include "kivo-util/KIVOTask.h"
#include "kivo-util/KIVODataIOTask.h"
#include "kivo-util/KIVOTaskThread.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/AKUUtil.h"
#include "qx-util/FileFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A task that holds its worker inside RunTask until the test lets it go.
class GatedTask : public KIVOTask {
public:
	explicit GatedTask(bool droppedAtEnd = false) : mDroppedAtEnd(droppedAtEnd) { RTTIBase::SimpleRTTI<KIVOTask>(this); }
	~GatedTask() override { Withdraw(); }
	// no script class: beside a script runtime it takes no latch
	KIVOLuaClass* GetLuaClass() override { return nullptr; }
	bool IsDroppedAtEnd() const override { return mDroppedAtEnd; }

	// until the gate opens, or (looking now and then) the task is abandoned
	void RunTask() override {
		std::unique_lock<std::mutex> hold(mMutex);
		++mRuns;
		mStarted.notify_all();
		while (!mGate.wait_for(hold, std::chrono::milliseconds(10), [this] { return mOpen || IsAbandoned(); })) {
		}
	}
	void FinishOnMainThread() override { ++mFinishes; }

	void WaitUntilRunning() {
		std::unique_lock<std::mutex> hold(mMutex);
		mStarted.wait(hold, [this] { return mRuns > 0; });
	}
	void Open() {
		{
			std::lock_guard<std::mutex> hold(mMutex);
			mOpen = true;
		}
		mGate.notify_all();
	}
	int Runs() {
		std::lock_guard<std::mutex> hold(mMutex);
		return mRuns;
	}

	int mFinishes = 0;

private:
	std::mutex mMutex;
	std::condition_variable mStarted;
	std::condition_variable mGate;
	const bool mDroppedAtEnd;
	bool mOpen = false;
	int mRuns = 0;
};

} // namespace

// No script runtime here, so the task takes no latch: the in-flight state
// alone must keep a second submission out of the queue.
TEST(Task, ASecondSubmitWhileRunningIsRefusedAndLeavesTheRunningTaskAlone) {
	auto subscriber = std::make_shared<KIVOTaskSubscriber>();
	GatedTask task;
	{
		KIVOTaskThread worker;
		ASSERT_TRUE(task.Submit(worker, subscriber));
		task.WaitUntilRunning();
		EXPECT_FALSE(task.Submit(worker, subscriber));
		EXPECT_FALSE(worker.HasPending());
		EXPECT_TRUE(task.IsInFlight());
		task.Open();
	} // the worker joins here, the task finished
	EXPECT_EQ(task.Runs(), 1);
	// finished but not yet delivered: still in flight
	EXPECT_FALSE(task.Submit(*std::make_unique<KIVOTaskQueue>(), subscriber));
	subscriber->DeliverTasks();
	EXPECT_EQ(task.mFinishes, 1);
	EXPECT_FALSE(task.IsInFlight());
}

TEST(Task, APendingTaskIsQueuedOnceAndMaySubmitAgainOnceDelivered) {
	auto subscriber = std::make_shared<KIVOTaskSubscriber>();
	GatedTask task;
	task.Open();
	KIVOTaskQueue queue;
	ASSERT_TRUE(task.Submit(queue, subscriber));
	EXPECT_FALSE(task.Submit(queue, subscriber));
	EXPECT_TRUE(queue.RunPendingTasks());
	EXPECT_FALSE(queue.RunPendingTasks());
	EXPECT_EQ(task.Runs(), 1);
	subscriber->DeliverTasks();
	EXPECT_EQ(task.mFinishes, 1);
	EXPECT_TRUE(task.Submit(queue, subscriber));
	EXPECT_TRUE(queue.RunPendingTasks());
	EXPECT_EQ(task.Runs(), 2);
}

TEST(Task, ATaskLetGoUndeliveredMaySubmitAgain) {
	GatedTask task;
	task.Open();
	{
		KIVOTaskQueue dropped;
		ASSERT_TRUE(task.Submit(dropped, std::make_shared<KIVOTaskSubscriber>()));
	}
	EXPECT_FALSE(task.IsInFlight());
	EXPECT_EQ(task.Runs(), 0);
	KIVOTaskQueue queue;
	ASSERT_TRUE(task.Submit(queue, std::make_shared<KIVOTaskSubscriber>()));
	queue.RunPendingTasks();
	EXPECT_EQ(task.Runs(), 1);
}

// A data task delivered with no buffer hands the callback nil in the
// buffer's place; the callback itself is still what is called.
TEST(Task, ADataTaskWithoutABufferCallsItsCallbackWithNil) {
	KIVOTestContext context;
	AKUUtilSetupContext();
	KIVODataIOTask* task = new KIVODataIOTask();
	{
		KIVOScopedLuaState state(context.State());
		ASSERT_TRUE(task->PushToLua(state));
		lua_setglobal(state, "task");
		ASSERT_EQ(luaL_dostring(state, "return function(...)\n"
									   "  got = select('#', ...) .. ' ' .. tostring((...)) .. ' ' .. tostring(select(2, ...))\n"
									   "end"),
			0);
		task->SetCallback(state, -1);
	}
	task->FinishOnMainThread();
	EXPECT_EQ(context.RunCaptured("print(got)"), "2 nil false\n");
}

using TaskFiles = FileTest;

// Loads and saves on a task thread while the main thread delivers whatever
// has finished: the latch, the queue, the subscriber and the buffers are
// shared across the two threads (the thread sanitizer run checks this one).
TEST_F(TaskFiles, ScriptLoadsAndSavesFinishWhileTheMainThreadDelivers) {
	KIVOTestContext context;
	AKUUtilSetupContext();
	ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()\n"
						  "done = {}\n"
						  "for i = 1, 20 do\n"
						  "  local buffer = KIVODataBuffer.new()\n"
						  "  buffer:setString(string.rep('x', i))\n"
						  "  buffer:saveAsync('out' .. i .. '.txt', worker, function(_, ok)\n"
						  "    KIVODataBuffer.new():loadAsync('out' .. i .. '.txt', worker, function(loaded, ok)\n"
						  "      done[#done + 1] = ok and loaded:getSize() == i\n"
						  "    end)\n"
						  "  end)\n"
						  "end\n"),
		0);
	KIVOLuaState& state = context.State();
	auto delivered = [&state] {
		KIVOScopedLuaState scoped(state);
		lua_getglobal(scoped, "done");
		return static_cast<int>(lua_objlen(scoped, -1));
	};
	while (delivered() < 20) {
		KIVOMainThreadTaskSubscriber::DeliverCurrent();
		CollectGarbage();
		std::this_thread::yield();
	}
	EXPECT_EQ(context.Run("for i = 1, 20 do assert(done[i] == true) end\n"
						  "worker = nil"),
		0);
	CollectGarbage();
}

// A background load whose inflation fails (on the worker or at delivery)
// reports false and leaves the bytes as loaded, as `load` does.
TEST_F(TaskFiles, ABackgroundLoadWhoseInflationFailsReportsFailureAndKeepsTheBytes) {
	MakeFile("plain.bin", "not deflate data");
	KIVOTestContext context;
	AKUUtilSetupContext();
	ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()\n"
						  "done = {}\n"
						  "for _, onWorker in ipairs({ true, false }) do\n"
						  "  KIVODataBuffer.new():loadAsync('plain.bin', worker, function(loaded, ok)\n"
						  "    done[#done + 1] = tostring(ok) .. ' ' .. loaded:getString()\n"
						  "  end, KIVODataBuffer.FORCE_INFLATE, onWorker)\n"
						  "end\n"
						  "worker = nil\n"
						  "collectgarbage()\n"
						  "collectgarbage()\n"),
		0);
	// the task thread, collected, ran its tasks before it went
	KIVOMainThreadTaskSubscriber::DeliverCurrent();
	EXPECT_EQ(context.RunCaptured("print(done[1])\nprint(done[2])\n"),
		"false not deflate data\nfalse not deflate data\n");
}

// The context goes while its worker still runs tasks that log (each load's
// inflation fails): the worker is stopped, the task it runs done, before the
// log manager goes, so the failures reach the log and none a log manager
// that is gone. The loads still pending then are dropped unrun.
TEST_F(TaskFiles, AContextTornDownWithBusyWorkersStopsThemBeforeTheLogGoes) {
	MakeFile("plain.bin", "not deflate data");
	{
		KIVOTestContext context;
		AKUUtilSetupContext();
		ASSERT_EQ(context.Run("KIVOLogMgr.openFile('tasks.log')\n"
							  "worker = KIVOTaskThread.new()\n"
							  "done = 0\n"
							  "for i = 1, 200 do\n"
							  "  KIVODataBuffer.new():loadAsync('plain.bin', worker, function() done = done + 1 end,\n"
							  "    KIVODataBuffer.FORCE_INFLATE, true)\n"
							  "end\n"),
			0);
		// some have run, and logged, before the end
		auto done = [] {
			KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
			lua_getglobal(state, "done");
			return lua_tointeger(state, -1);
		};
		while (done() < 50) {
			KIVOMainThreadTaskSubscriber::DeliverCurrent();
			std::this_thread::yield();
		}
	}
	const std::string log = ReadFile("tasks.log");
	size_t failures = 0;
	for (size_t at = log.find("not whole deflate data"); at != std::string::npos; at = log.find("not whole deflate data", at + 1)) ++failures;
	EXPECT_GE(failures, 50u);
	EXPECT_LE(failures, 200u);
}

// The run ends while its worker is busy: the saves still pending run (what
// a game saves last must land) and the loads pending are dropped unrun, as
// nobody is left to see them, and so are those queued after the end. A load
// not dropped keeps the gate in front of it shut, and the end with it.
TEST_F(TaskFiles, TheEndRunsPendingSavesAndDropsPendingLoads) {
	MakeFile("in.txt", "loaded");
	KIVOTestContext context;
	AKUUtilSetupContext();
	ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()"), 0);
	KIVOTaskThread* worker = GlobalObject<KIVOTaskThread>("worker");
	ASSERT_TRUE(worker);
	GatedTask gate;
	ASSERT_TRUE(gate.Submit(*worker, std::make_shared<KIVOTaskSubscriber>()));
	gate.WaitUntilRunning();
	ASSERT_EQ(context.Run("loads, tasks = {}, {}\n"
						  "function queue(name)\n"
						  "  local buffer = KIVODataBuffer.new()\n"
						  "  buffer:setString('as it was')\n"
						  "  loads[#loads + 1] = buffer\n"
						  "  tasks[#tasks + 1] = buffer:loadAsync('in.txt', worker, function() end)\n"
						  "  local saved = KIVODataBuffer.new()\n"
						  "  saved:setString(name)\n"
						  "  saved:saveAsync(name, worker, function() end)\n"
						  "end\n"
						  "queue('first.txt')\n"
						  "queue('second.txt')\n"),
		0);
	std::vector<KIVODataIOTask*> loads;
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, "tasks");
		for (int i = 1; i <= 2; ++i) {
			lua_rawgeti(state, -1, i);
			loads.push_back(state.GetLuaObject<KIVODataIOTask>(-1, false));
			lua_pop(state, 1);
			ASSERT_TRUE(loads.back());
		}
	}
	std::thread opener([&] {
		for (KIVODataIOTask* load : loads) {
			while (load->IsInFlight()) std::this_thread::yield();
		}
		gate.Open();
	});
	RunOrEndProcess([&] { KIVOTaskThread::StopWorkers(KIVOGlobalsRegistry::Current()); },
		"the end ran the pending loads");
	opener.join();
	EXPECT_EQ(ReadFile("first.txt"), "first.txt");
	EXPECT_EQ(ReadFile("second.txt"), "second.txt");
	// queued after the end: the task thread's destruction runs them alike
	ASSERT_EQ(context.Run("queue('third.txt')\n"
						  "worker = nil\n"
						  "collectgarbage()\n"
						  "collectgarbage()\n"),
		0);
	EXPECT_EQ(ReadFile("third.txt"), "third.txt");
	EXPECT_EQ(context.RunCaptured("for _, buffer in ipairs(loads) do print(buffer:getString()) end"),
		"as it was\nas it was\nas it was\n");
}

// A load running when the run ends is given up (it looks between its
// reads), so the saves queued behind it run without waiting for a result
// nobody will see.
TEST_F(TaskFiles, TheEndAbandonsARunningLoadBeforeTheSavesBehindIt) {
	KIVOTestContext context;
	AKUUtilSetupContext();
	ASSERT_EQ(context.Run("worker = KIVOTaskThread.new()"), 0);
	KIVOTaskThread* worker = GlobalObject<KIVOTaskThread>("worker");
	ASSERT_TRUE(worker);
	GatedTask load(true);
	ASSERT_TRUE(load.Submit(*worker, std::make_shared<KIVOTaskSubscriber>()));
	load.WaitUntilRunning();
	ASSERT_EQ(context.Run("saved = KIVODataBuffer.new()\n"
						  "saved:setString('kept')\n"
						  "saved:saveAsync('kept.txt', worker, function() end)\n"),
		0);
	RunOrEndProcess([&] { KIVOTaskThread::StopWorkers(KIVOGlobalsRegistry::Current()); },
		"the end waited for a running load");
	EXPECT_TRUE(load.IsAbandoned());
	EXPECT_EQ(ReadFile("kept.txt"), "kept");
}
