#ifndef QGL_CALL_RECORDER_H
#define QGL_CALL_RECORDER_H

#include "qx-gfx/qgl.h"

#include <string>
#include <vector>

struct QGLCall {
	std::string mFunction;
	std::vector<double> mArgs;
};

// Records every qgl call that reaches GL while it lives, so tests state
// which GL calls a piece of engine code makes instead of reading its code.
class QGLCallRecorder : public QGLCallObserver {
public:
	QGLCallRecorder() { qglSetCallObserver(this); }
	~QGLCallRecorder() override { qglSetCallObserver(nullptr); }
	QGLCallRecorder(const QGLCallRecorder&) = delete;
	QGLCallRecorder& operator=(const QGLCallRecorder&) = delete;

	void OnQGLCall(const char* function, const double* args, size_t count) override {
		mCalls.push_back(QGLCall {function, std::vector<double>(args, args + count)});
	}

	const std::vector<QGLCall>& Calls() const { return mCalls; }

	std::vector<std::string> Functions() const {
		std::vector<std::string> names;
		for (const QGLCall& call : mCalls) names.push_back(call.mFunction);
		return names;
	}

	size_t Count(const std::string& function) const {
		size_t count = 0;
		for (const QGLCall& call : mCalls) count += call.mFunction == function ? 1 : 0;
		return count;
	}

	// The calls of one wrapper, in order.
	std::vector<QGLCall> Of(const std::string& function) const {
		std::vector<QGLCall> calls;
		for (const QGLCall& call : mCalls) {
			if (call.mFunction == function) calls.push_back(call);
		}
		return calls;
	}

	void Clear() { mCalls.clear(); }

private:
	std::vector<QGLCall> mCalls;
};

#endif
