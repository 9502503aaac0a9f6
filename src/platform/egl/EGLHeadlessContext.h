#ifndef EGL_HEADLESS_CONTEXT_H
#define EGL_HEADLESS_CONTEXT_H

#include "qx-util/streams/STLString.h"

// An OpenGL ES 2.0 context that needs no display and no GPU: Mesa's
// surfaceless EGL platform, software rendered, with a pbuffer of the given
// size as the default frame buffer (GL name 0). It stands in for the view's
// context of the original host. The EGL display is the process's own and
// stays initialised until the process ends.
class EGLHeadlessContext {
public:
	EGLHeadlessContext() {}
	~EGLHeadlessContext();
	EGLHeadlessContext(const EGLHeadlessContext&) = delete;
	EGLHeadlessContext& operator=(const EGLHeadlessContext&) = delete;

	// Makes a fresh, unshared context and makes it current. A context made
	// before is destroyed first, with every GL object in it, which is how a
	// host loses its context. False (with Error set) when EGL refuses.
	bool Create(int width, int height);
	// Releases and destroys the context; the display stays initialised.
	void Destroy();

	bool IsReady() const { return mContext != nullptr; }
	int Width() const { return mWidth; }
	int Height() const { return mHeight; }
	const STLString& Error() const { return mError; }

private:
	bool Fail(const char* what);
	// what failed, the EGL error and what is likely missing
	bool Fail(const char* what, const char* cause);

	void* mDisplay = nullptr;
	void* mConfig = nullptr;
	void* mContext = nullptr;
	void* mSurface = nullptr;
	int mWidth = 0;
	int mHeight = 0;
	STLString mError;
};

#endif
