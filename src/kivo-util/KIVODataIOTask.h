#ifndef KIVO_DATA_IO_TASK_H
#define KIVO_DATA_IO_TASK_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-util/KIVOTask.h"
#include "qx-util/streams/STLString.h"

class KIVODataBuffer;

// Loads a file into a data buffer or saves one to a file on a task thread,
// then calls the script's callback (buffer, success) on the main thread.
class KIVODataIOTask : public KIVOTask {
public:
	static constexpr uint32_t NONE = 0;
	static constexpr uint32_t LOAD_ACTION = 1;
	static constexpr uint32_t SAVE_ACTION = 2;

	KIVODataIOTask();
	~KIVODataIOTask() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODataIOTask"; }
	static void RegisterLuaType();

	// Main thread: a relative name is made absolute here, as the working
	// directory stands now.
	void Init(const char* fileName, KIVODataBuffer& buffer, uint32_t action);
	void SetCallback(KIVOLuaState& state, int index);
	void SetInflateOnLoad(bool inflate, bool onWorker, int windowBits);

	void RunTask() override;
	void FinishOnMainThread() override;
	// a load's bytes are for a callback that never comes once the run ends
	bool IsDroppedAtEnd() const override { return mAction == LOAD_ACTION; }
	// a save that failed says so even when nobody hears the callback
	bool ReportAtEnd() override;

private:
	// logs a failed save once; false when one failed
	bool ReportSaveFailure();

	STLString mFileName;
	KIVOLuaSharedPtr<KIVODataBuffer> mData;
	KIVOLuaMemberRef mCallback;
	uint32_t mAction = NONE;
	bool mInflate = false;
	bool mInflateOnWorker = false;
	bool mResult = false;
	// why the save failed (its errno, 0 when none was told); -1 when no save failed
	int mSaveError = -1;
	int mWindowBits = 0;
};

#endif
