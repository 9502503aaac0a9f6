/*
 * Checks the view's pure calculations directly, and its touch and particle paths through a running
 * Lua state. The calculations are tables of input and expected result for screen density, key
 * codes and touch ids. The other two tests start the process, initialise a view without a GL
 * context, pass it an application and then read results back from Lua as strings. Touches are
 * queued by the handlers and reach the Lua callback on the next OnUpdateAnim, so that call must
 * come before the events are read.
 */
#include "kivo-app/KivoView.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/AKUModules.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

TEST(KivoView, ScreenDensityFollowsScaleAndModel) {
	const struct {
		float scale;
		const char* model;
		bool tablet;
		int dpi;
	} cases[] = {
		{1.0f, "iPhone 3GS", false, 163},
		{2.0f, "iPhone 4S", false, 326},
		{2.0f, "iPad 3 (WiFi)", true, 264},
		{2.0f, "iPad Mini Retina (WiFi)", true, 326},
		{1.0f, "iPad Mini (WiFi)", true, 163},
		{1.0f, "iPad 2 (WiFi)", true, 132},
		// no model string: the phone's density
		{2.0f, nullptr, true, 326},
		// truncated, not rounded
		{1.5f, "PC", false, 244},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(KivoView::GuessScreenDpi(c.scale, c.model, c.tablet), c.dpi) << (c.model ? c.model : "(null)");
	}
}

// Characters up to Latin-1 are their own code; other keys get 256 plus their scancode, so the
// right arrow, scancode 79, is 335. Modifiers share one code for left and right, 256 to 258, which
// stays below the first letter key's 256 + 4. A scancode above 255 has no code, and the call
// returns false.
TEST(KivoView, KeysHaveTheKeyboardSensorsCodes) {
	const struct {
		SDL_Keycode key;
		SDL_Scancode scancode;
		bool known;
		uint32_t code;
	} cases[] = {
		{SDLK_a, SDL_SCANCODE_A, true, 97},
		{SDLK_SPACE, SDL_SCANCODE_SPACE, true, 32},
		{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true, 27},
		// a layout's Latin-1 letter: its character
		{0xE9, SDL_SCANCODE_2, true, 0xE9},
		{SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, 256},
		{SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true, 256},
		{SDLK_RCTRL, SDL_SCANCODE_RCTRL, true, 257},
		{SDLK_LALT, SDL_SCANCODE_LALT, true, 258},
		// AltGr is an alt key whatever it types
		{SDLK_MODE, SDL_SCANCODE_RALT, true, 258},
		{SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, 335},
		{SDLK_LEFT, SDL_SCANCODE_LEFT, true, 336},
		{SDLK_DOWN, SDL_SCANCODE_DOWN, true, 337},
		{SDLK_UP, SDL_SCANCODE_UP, true, 338},
		{SDLK_F1, SDL_SCANCODE_F1, true, 256 + 58},
		{SDLK_KP_1, SDL_SCANCODE_KP_1, true, 256 + 89},
		// a character beyond Latin-1 (Cyrillic): its key's place
		{0x0444, SDL_SCANCODE_A, true, 256 + 4},
		// the last usage id that fits, and the first that does not
		{SDLK_UNKNOWN, static_cast<SDL_Scancode>(255), true, 511},
		{SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT, false, 0},
		{SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
	};
	for (const auto& c : cases) {
		uint32_t code = 0;
		EXPECT_EQ(KivoView::KeyboardCode(c.key, c.scancode, code), c.known) << SDL_GetScancodeName(c.scancode);
		if (c.known) {
			EXPECT_EQ(code, c.code) << SDL_GetScancodeName(c.scancode);
		}
	}
}

// Id 0 is the answer for "no such touch", so ids start at 1. Releasing source 100 frees id 1,
// which source 300 then takes; 400 gets 3 because 2 is still held by 200. A source key of 0 is as
// good as any other.
TEST(KivoTouchIDs, EachSourceHoldsTheSmallestFreeNonZeroId) {
	KivoTouchIDs ids;
	EXPECT_EQ(ids.Acquire(100), 1u);
	EXPECT_EQ(ids.Acquire(200), 2u);
	// a move keeps the id the source went down with
	EXPECT_EQ(ids.Acquire(100), 1u);
	EXPECT_EQ(ids.Release(100), 1u);
	EXPECT_EQ(ids.Acquire(300), 1u);
	EXPECT_EQ(ids.Acquire(400), 3u);
	// lifting a source that never went down ends nothing
	EXPECT_EQ(ids.Release(500), 0u);
	EXPECT_EQ(ids.Release(100), 0u);
	ids.Clear();
	EXPECT_TRUE(ids.Empty());
	EXPECT_EQ(ids.Acquire(0), 1u);
}

namespace {

// a view on a screen of the given scale, without a GL context
class ScaledView : public KivoView {
public:
	// Sets the inherited scale directly, so no real high-density screen is needed.
	explicit ScaledView(float scale) { mScale = scale; }
};

// Evaluates a Lua expression in the current state, which must exist, and returns it as text; nil
// becomes "nil". A chunk that fails returns its error message, which then shows up in the failed
// comparison. The value is copied before the pop, since Lua may collect the string once it leaves
// the stack.
std::string Eval(const char* expression) {
	lua_State* L = AKUCurrentLuaState();
	const std::string chunk = std::string("return tostring(") + expression + ")";
	if (luaL_dostring(L, chunk.c_str()) != 0) return lua_tostring(L, -1);
	std::string value = lua_tostring(L, -1);
	lua_pop(L, 1);
	return value;
}

} // namespace

TEST(KivoView, TouchesArriveInPixelsOfAScaleTwoScreen) {
	AKUInitProcess();
	{
		ScaledView view(2.0f);
		view.InitWithoutContext(640, 960);
		AKUIosApplication application;
		view.KivoInit(&application);
		luaL_dostring(AKUCurrentLuaState(), "events = ''\n"
											"KIVOInputMgr.device.touch:setAcceptCancel(true)\n"
											"KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y)\n"
											"  events = events .. kind .. ':' .. tostring(x) .. ',' .. tostring(y) .. ' ' end)");
		// Points are multiplied by the scale of 2: 10, 20.5 arrives as 20, 41. The later move and
		// lift are queued together and delivered in order by one update, as kinds 1 and 2.
		view.HandleTouch(7, true, 10.0f, 20.5f);
		view.OnUpdateAnim();
		view.HandleTouch(7, true, 30.0f, 40.0f);
		view.HandleTouch(7, false, 30.0f, 40.0f);
		view.OnUpdateAnim();
		EXPECT_EQ(Eval("events"), "0:20,41 1:60,80 2:60,80 ");

		// resigning mid-touch: one cancel for every touch that is down
		view.HandleTouch(8, true, 1.0f, 1.0f);
		view.HandleTouch(9, true, 2.0f, 2.0f);
		// The second cancel finds no touch down and adds nothing, so a single kind 3 without
		// coordinates follows the two downs.
		view.CancelTouches();
		view.CancelTouches();
		luaL_dostring(AKUCurrentLuaState(), "events = ''");
		view.OnUpdateAnim();
		EXPECT_EQ(Eval("events"), "0:2,2 0:4,4 3:nil,nil ");
		EXPECT_FALSE(view.HasTouches());
		AKUShutdownProcess();
	}
}

TEST(KivoView, TheTestParticlePresetIsPublishedLastAndMovesFadesAndTurnsOverTheTerm) {
	AKUInitProcess();
	{
		KivoView view;
		view.InitWithoutContext(320, 480);
		AKUIosApplication application;
		view.KivoInit(&application);
		EXPECT_EQ(Eval("ParticlePresets.test:getClassName()"), "KIVOParticleCallbackPlugin");
		EXPECT_EQ(Eval("ParticlePresets.test:getSize()"), "6");
		AKUShutdownProcess();
	}

	// The registers are read as end x, end y, then start and end pairs for rotation and scale. At
	// t = 0.5 that gives x 5, y 10, rotation 45 and scale 2, while the colour falls as 1 - t to
	// 0.5. The term passed is 4, yet t = 1 already gives the end values, so t is a share of the
	// term and not seconds.
	float registers[] = {10.0f, 20.0f, 0.0f, 90.0f, 1.0f, 3.0f};
	const struct {
		float t;
		float x, y, rot, scale, colour;
	} cases[] = {
		{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
		{0.5f, 5.0f, 10.0f, 45.0f, 2.0f, 0.5f},
		{1.0f, 10.0f, 20.0f, 90.0f, 3.0f, 0.0f},
	};
	for (const auto& c : cases) {
		AKUParticleSprite sprite = {};
		// only the age after the step counts
		RenderTestParticle(nullptr, registers, &sprite, 0.25f, c.t, 4.0f);
		EXPECT_FLOAT_EQ(sprite.mXLoc, c.x) << c.t;
		EXPECT_FLOAT_EQ(sprite.mYLoc, c.y) << c.t;
		EXPECT_FLOAT_EQ(sprite.mZRot, c.rot) << c.t;
		EXPECT_FLOAT_EQ(sprite.mXScl, c.scale) << c.t;
		EXPECT_FLOAT_EQ(sprite.mYScl, c.scale) << c.t;
		for (float channel : {sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha}) EXPECT_FLOAT_EQ(channel, c.colour);
		EXPECT_EQ(sprite.mGfxID, 1);
	}
}
