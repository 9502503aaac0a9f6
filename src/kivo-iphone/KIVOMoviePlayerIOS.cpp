/*
 * Plays one movie on top of the game's picture and gives scripts its controls through a singleton.
 * Init gets a player from the platform's movie module, Play puts the cover up, Update polls the
 * player once a frame and copies a new picture into a texture, and DrawOver paints black and then
 * that texture into the default buffer. Play and Pause do nothing until Init has loaded a movie.
 * Stop, a failure, a watched end and a new Init all go through Close, which drops the player, the
 * picture and the flags together.
 */
#include "kivo-iphone/KIVOMoviePlayerIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "platform/audio/AudioSystem.h"
#include "platform/movie/MoviePlayback.h"
#include "platform/movie/PlatformMovie.h"
#include "qx-gfx/qgl.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/system/QXSystemClock.h"

#include <cstring>

KIVOMoviePlayerIOS::KIVOMoviePlayerIOS() {}

KIVOMoviePlayerIOS::~KIVOMoviePlayerIOS() {
	Close();
}

KIVOLuaClass* KIVOMoviePlayerIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOMoviePlayerIOS>::Get();
}

void KIVOMoviePlayerIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOMoviePlayerIOS>::Get()->FinishRegistration();
}

void KIVOMoviePlayerIOS::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"init", _init},
		{"pause", _pause},
		{"play", _play},
		{"setListener", _setListener},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOMoviePlayerIOS::Init(const char* url) {
	// The old movie goes first, even if the new one then cannot be loaded.
	Close();
	const MovieModule* module = PlatformMovie();
	if (!module) {
		QXLogOut::Print("%s: %s is not played: there is no movie player\n", TypeName(), url);
		return;
	}
	// a stepped run hears nothing and sees each picture exactly at its time
	mMoviePlayer.reset(module->newPlayer(AudioSystem::IsNullOutput()));
	if (!mMoviePlayer->Load(url)) {
		// never a cover without a movie under it
		QXLogOut::Print("%s: %s is not played: %s\n", TypeName(), url, mMoviePlayer->Error().c_str());
		Close();
	}
}

void KIVOMoviePlayerIOS::Play() {
	if (!mMoviePlayer) return;
	mShown = true;
	mFinishObserved = true;
	// The script's call overrides a game pause; otherwise a later SetSuspended(false) would start
	// the movie a second time.
	mSuspended = false;
	mMoviePlayer->Play(QXSystemClock::GetSeconds());
}

void KIVOMoviePlayerIOS::Pause() {
	if (!mMoviePlayer) return;
	// From here an end is not acted on: the player, and the cover if it is up, stay until the
	// script plays or stops the movie.
	mFinishObserved = false;
	// Keeps the game's resume from undoing a pause the script has asked for.
	mSuspended = false;
	mMoviePlayer->Pause(QXSystemClock::GetSeconds());
}

void KIVOMoviePlayerIOS::Stop() {
	if (mMoviePlayer) mMoviePlayer->Stop();
	Close();
}

bool KIVOMoviePlayerIOS::IsPlaying() const {
	return mMoviePlayer && mMoviePlayer->IsPlaying();
}

void KIVOMoviePlayerIOS::SetSuspended(bool suspended) {
	if (suspended) {
		// Only a playing movie gets the mark, so one the script paused stays paused when the game
		// resumes. mFinishObserved is left alone, which keeps the end watched afterwards.
		if (!IsPlaying()) return;
		mSuspended = true;
		mMoviePlayer->Pause(QXSystemClock::GetSeconds());
		return;
	}
	if (!mSuspended) return;
	mSuspended = false;
	if (mMoviePlayer) mMoviePlayer->Play(QXSystemClock::GetSeconds());
}

void KIVOMoviePlayerIOS::Close() {
	mMoviePlayer.reset();
	mShown = false;
	mFinishObserved = false;
	mSuspended = false;
	// The texture is owned through a bare pointer; the null makes the next Update create a new one
	// and lets DrawOver show plain black until then.
	delete mPicture;
	mPicture = nullptr;
}

void KIVOMoviePlayerIOS::Update() {
	if (!mMoviePlayer) return;
	switch (mMoviePlayer->Update(QXSystemClock::GetSeconds())) {
	case MoviePlayback::STATUS_FAILED:
		QXLogOut::Print("%s: the movie failed: %s\n", TypeName(), mMoviePlayer->Error().c_str());
		Close();
		// The player is gone after Close, so the frame code below must not be reached.
		return;
	case MoviePlayback::STATUS_ENDED:
		if (mFinishObserved) {
			Close();
			return;
		}
		// An end that is not watched goes on below, where a last picture can still be taken.
		break;
	case MoviePlayback::STATUS_RUNNING:
		break;
	}
	if (!mMoviePlayer->TakeNewFrame()) return;
	const uint32_t width = mMoviePlayer->FrameWidth();
	const uint32_t height = mMoviePlayer->FrameHeight();
	if (!mPicture) {
		mPicture = new KIVOImageTexture();
		mPicture->SetFilterModes(QGL_LINEAR, QGL_LINEAR);
	}
	// The texture is set up again only when the size changes or it has no bitmap; otherwise its
	// memory serves frame after frame.
	if ((mPicture->GetWidth() != width || mPicture->GetHeight() != height || !mPicture->HasBitmap()) &&
		!mPicture->InitBlank(width, height, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR)) {
		return;
	}
	const std::vector<uint8_t>& pixels = mMoviePlayer->FramePixels();
	// Source rows are packed at four bytes a pixel: at 640 pixels a row takes 2560 bytes and row 2
	// starts at byte 5120. The texture hands out its address row by row, hence one copy for each.
	const size_t rowSize = static_cast<size_t>(width) * 4;
	for (uint32_t row = 0; row < height; ++row) memcpy(mPicture->GetRowAddr(row), &pixels[row * rowSize], rowSize);
	mPicture->MarkDirty();
}

void KIVOMoviePlayerIOS::DrawOver() {
	if (!mShown) return;
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	if (!device || !device->GetDefaultBuffer()) return;
	KIVOFrameBuffer* screen = device->GetDefaultBuffer();
	device->BindFrameBuffer(screen);
	device->RestoreDefaultState();
	device->DisableScissor();
	device->ApplyViewport(screen->GetBufferRect());

	// black around the picture, and all over until the first one comes
	KIVODraw::BindDrawState();
	// The fill needs black, so the pen colour is kept and put back before the picture is drawn.
	const QXColorVec penColor = device->GetPenColor();
	device->SetPenRGBA(0, 0, 0, 1);
	KIVODraw::FillRect(-1, -1, 1, 1);
	device->FlushBatch();
	device->SetPenColorVec(penColor);
	if (!mPicture || !mMoviePlayer || !mMoviePlayer->HasFrame()) return;

	const double screenWidth = screen->GetBufferWidth();
	const double screenHeight = screen->GetBufferHeight();
	if (screenWidth <= 0 || screenHeight <= 0) return;
	const double aspect = mMoviePlayer->DisplayAspect();
	double halfWidth = 1.0;
	double halfHeight = 1.0;
	// A 2:1 picture on a 1000 x 1000 screen is too wide (2000 > 1000): it keeps the full width and
	// gets a half height of 1000 / 2 / 1000 = 0.5. A square one on 2000 x 1000 keeps the full
	// height and gets a half width of 0.5.
	if (aspect * screenHeight > screenWidth) {
		halfHeight = screenWidth / aspect / screenHeight;
	} else {
		halfWidth = aspect * screenHeight / screenWidth;
	}
	KIVODraw::DrawTexture(static_cast<float>(-halfWidth), static_cast<float>(-halfHeight), static_cast<float>(halfWidth),
		static_cast<float>(halfHeight), mPicture);
}

int KIVOMoviePlayerIOS::_init(lua_State* L) {
	KIVOLuaState state(L);
	// Only a real string is taken as the URL; a number is not converted.
	const char* url = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
	if (KIVOMoviePlayerIOS* player = Find()) player->Init(url);
	return 0;
}

int KIVOMoviePlayerIOS::_play(lua_State*) {
	if (KIVOMoviePlayerIOS* player = Find()) player->Play();
	return 0;
}

int KIVOMoviePlayerIOS::_pause(lua_State*) {
	if (KIVOMoviePlayerIOS* player = Find()) player->Pause();
	return 0;
}

int KIVOMoviePlayerIOS::_stop(lua_State*) {
	if (KIVOMoviePlayerIOS* player = Find()) player->Stop();
	return 0;
}

// No event exists, so no id is ever below the number of events: nothing is kept.
int KIVOMoviePlayerIOS::_setListener(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLogMgr::CheckLuaSignature(state, "N");
	return 0;
}
