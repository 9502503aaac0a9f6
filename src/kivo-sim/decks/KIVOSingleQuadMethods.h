/*
 * Gives a deck type six script methods that edit the one quad it holds. Register adds them to the
 * interface table being filled; each method gets its deck through LuaSetup and does nothing when
 * that yields none. DECK needs an mQuad with the brush's setters and an InvalidateBounds, both
 * accessible from here.
 */
#ifndef KIVO_SINGLE_QUAD_METHODS_H
#define KIVO_SINGLE_QUAD_METHODS_H

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadCornersLua.h"

// The script methods of a deck that draws every item on its one quad brush
// (DECK::mQuad): corners and UV corners set or transformed in place. Only
// vertex changes make the deck box stale.
template <typename DECK>
struct KIVOSingleQuadMethods {
	static void Register(KIVOLuaState& state) {
		const luaL_Reg methods[] = {
			{"setQuad", _setQuad},
			{"setRect", _setRect},
			{"setUVQuad", _setUVQuad},
			{"setUVRect", _setUVRect},
			{"transform", _transform},
			{"transformUV", _transformUV},
			{nullptr, nullptr},
		};
		state.RegisterFunctions(methods);
	}

	static int _setQuad(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNNNNN");
		if (!self) return 0;
		// Arguments 2 to 9 hold the corners in order, so corner 2 comes from arguments 6 and 7.
		const KIVOQuadCornersLua quad(state, 2);
		self->mQuad.SetVerts(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
		self->InvalidateBounds();
		return 0;
	}

	static int _setRect(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNN");
		if (!self) return 0;
		const QXMetaRect<float> rect = state.GetRect<float>(2);
		self->mQuad.SetRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
		self->InvalidateBounds();
		return 0;
	}

	static int _setUVQuad(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNNNNN");
		if (!self) return 0;
		const KIVOQuadCornersLua quad(state, 2);
		self->mQuad.SetUVs(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
		return 0;
	}

	static int _setUVRect(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNN");
		if (!self) return 0;
		const QXMetaRect<float> rect = state.GetRect<float>(2);
		// A rect with yMin 1 and yMax 0 gives the top corners v 0 and the bottom ones v 1.
		self->mQuad.SetUVRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
		return 0;
	}

	static int _transform(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UU");
		// Null for a missing deck as well as a missing transform, so the one test below covers
		// both.
		const QXMetaAffine3D<float>* transform = self ? KIVODeck::TransformFromLua(state, 2) : nullptr;
		if (!transform) return 0;
		// Works on the current corners: scaling by 2 twice leaves the quad four times as wide.
		self->mQuad.TransformVerts(*transform);
		self->InvalidateBounds();
		return 0;
	}

	static int _transformUV(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UU");
		const QXMetaAffine3D<float>* transform = self ? KIVODeck::TransformFromLua(state, 2) : nullptr;
		if (transform) self->mQuad.TransformUVs(*transform);
		return 0;
	}
};

#endif
