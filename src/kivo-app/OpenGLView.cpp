/*
 * Sets up an OpenGL ES 2 context on either an SDL window or a headless buffer and brackets the
 * frames drawn into it. InitWithFrame creates the chosen target, makes a window's context current
 * and then measures the target. After that a frame runs from BeginDrawing to EndDrawing.
 * mHeadless, set at init, picks the branch in the later calls.
 */
#include "kivo-app/OpenGLView.h"

#include "platform/system/SystemInfo.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdio>

OpenGLView::~OpenGLView() {}

bool OpenGLView::InitWithFrame(int width, int height, bool headless, const char* title) {
	mHeadless = headless;
	// Mesa keeps its shader cache in the user's cache folder, which it does
	// not make itself: without it, it warns and keeps none
	const STLString cacheHome = SystemInfo::CacheHome();
	if (!cacheHome.empty()) SystemInfo::MakeFolders(cacheHome);
	if (headless) {
		if (!mHeadlessContext.Create(width, height)) {
			mError = mHeadlessContext.Error();
			return false;
		}
	} else if (!mWindow.Create(title, width, height)) {
		mError = mWindow.Error();
		return false;
	}
	// A window's context has to be current before CreateBuffers, which makes GL calls.
	OpenContext();
	CreateBuffers();
	return true;
}

void OpenGLView::InitWithoutContext(int width, int height) {
	mHeadless = true;
	mWidth = width;
	mHeight = height;
}

void OpenGLView::OpenContext() {
	if (!mHeadless) mWindow.MakeCurrent();
}

bool OpenGLView::CreateBuffers() {
	mWidth = 0;
	mHeight = 0;
	if (mHeadless) {
		mWidth = mHeadlessContext.Width();
		mHeight = mHeadlessContext.Height();
		mScale = 1.0f;
	} else {
		int pointsWide = 0;
		int pointsHigh = 0;
		mWindow.DrawableSize(mWidth, mHeight);
		mWindow.WindowSize(pointsWide, pointsHigh);
		// A window 800 points wide with a drawable of 1600 pixels gives 2.0. A width of 0 points
		// gives 1.0 instead of a division by zero.
		mScale = pointsWide > 0 ? static_cast<float>(mWidth) / static_cast<float>(pointsWide) : 1.0f;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
	const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		printf("failed to make complete framebuffer object %x\n", static_cast<unsigned>(status));
		return false;
	}
	return true;
}

void OpenGLView::BeginDrawing() {
	OpenContext();
	glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
}

void OpenGLView::EndDrawing() {
	// a pbuffer has no swap: headless frames end finished, as a present ends them
	if (mHeadless) {
		glFinish();
	} else {
		mWindow.Present();
	}
	CloseContext();
}

void OpenGLView::Show() {
	if (!mHeadless && mWindow.Window()) SDL_ShowWindow(mWindow.Window());
}
