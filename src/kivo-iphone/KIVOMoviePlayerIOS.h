#ifndef KIVO_MOVIE_PLAYER_IOS_H
#define KIVO_MOVIE_PLAYER_IOS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>
#include <memory>

class KIVOImageTexture;
class MoviePlayback;

// One movie over the whole game: a script loads it by URL and plays,
// pauses or stops it; once played, its picture covers the view, aspect
// fit on black, until it ends, fails or is stopped. The service raises no
// events.
class KIVOMoviePlayerIOS : public KIVOGlobalClass<KIVOMoviePlayerIOS, KIVOLuaObject> {
public:
	enum : uint32_t { TOTAL_EVENTS = 0 };

	KIVOMoviePlayerIOS();
	~KIVOMoviePlayerIOS() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOMoviePlayerIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Init(const char* url);
	void Play();
	void Pause();
	void Stop();
	// The game's pause: a playing movie pauses, and plays on when the game
	// does; the script's own pause and play are not touched.
	void SetSuspended(bool suspended);
	bool IsPlaying() const;

	// Once per frame: the player's news (the end while its end is watched,
	// a failure at any time) and the picture due now.
	void Update();
	// Over the finished frame in the default frame buffer, before it is shown.
	void DrawOver();

	bool HasPlayer() const { return mMoviePlayer != nullptr; }
	bool IsShown() const { return mShown; }

private:
	void Close();

	static int _init(lua_State* L);
	static int _pause(lua_State* L);
	static int _play(lua_State* L);
	static int _setListener(lua_State* L);
	static int _stop(lua_State* L);

	std::unique_ptr<MoviePlayback> mMoviePlayer;
	// the cover is on top (play was called); the end closes it only while playing
	bool mShown = false;
	bool mFinishObserved = false;
	// paused by the game's pause, not by the script
	bool mSuspended = false;
	KIVOImageTexture* mPicture = nullptr;
};

#endif
