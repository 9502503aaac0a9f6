#ifndef KIVO_QUAD_ARRAY_METHODS_H
#define KIVO_QUAD_ARRAY_METHODS_H

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/decks/KIVOQuadCornersLua.h"

// The script methods of a deck that keeps arrays of quads and UV quads named
// by 1-based numbers: one quad or UV quad set by corners or a rect, or all of
// them transformed in place. DECK supplies the counts and the four corners
// of one element (0-based, checked here): QuadCount, UVQuadCount,
// QuadCorners and UVQuadCorners. Only vertex changes make the deck box stale.
template <typename DECK>
struct KIVOQuadArrayMethods {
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

	// setters name elements exactly: no wrap here
	static bool ElementFromLua(const KIVOLuaState& state, uint32_t count, uint32_t& element) {
		element = state.ReadValue<uint32_t>(2, 0) - 1;
		return KIVOLogMgr::VerifyIndex(element, count, state);
	}

	static void SetCorners(QXMetaVec2D<float>* corners, const KIVOQuadCornersLua& quad) {
		for (int i = 0; i < 4; ++i) corners[i] = quad.mCorners[i];
	}

	static void SetRect(QXMetaVec2D<float>* corners, const QXMetaRect<float>& rect) {
		KIVOQuadBrush::SetCorners(corners, rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	}

	static int _setQuad(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNNNNNN");
		uint32_t element = 0;
		if (!self || !ElementFromLua(state, self->QuadCount(), element)) return 0;
		SetCorners(self->QuadCorners(element), KIVOQuadCornersLua(state, 3));
		self->InvalidateBounds();
		return 0;
	}

	static int _setRect(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNN");
		uint32_t element = 0;
		if (!self || !ElementFromLua(state, self->QuadCount(), element)) return 0;
		SetRect(self->QuadCorners(element), state.GetRect<float>(3));
		self->InvalidateBounds();
		return 0;
	}

	static int _setUVQuad(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNNNNNN");
		uint32_t element = 0;
		if (!self || !ElementFromLua(state, self->UVQuadCount(), element)) return 0;
		SetCorners(self->UVQuadCorners(element), KIVOQuadCornersLua(state, 3));
		return 0;
	}

	static int _setUVRect(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UNNNNN");
		uint32_t element = 0;
		if (!self || !ElementFromLua(state, self->UVQuadCount(), element)) return 0;
		SetRect(self->UVQuadCorners(element), state.GetRect<float>(3));
		return 0;
	}

	static int _transform(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UU");
		const QXMetaAffine3D<float>* transform = self ? KIVODeck::TransformFromLua(state, 2) : nullptr;
		if (!transform) return 0;
		for (uint32_t i = 0; i < self->QuadCount(); ++i) KIVOQuadBrush::TransformCorners(self->QuadCorners(i), *transform);
		self->InvalidateBounds();
		return 0;
	}

	static int _transformUV(lua_State* L) {
		KIVOLuaState state(L);
		DECK* self = KIVOLogMgr::LuaSetup<DECK>(state, "UU");
		const QXMetaAffine3D<float>* transform = self ? KIVODeck::TransformFromLua(state, 2) : nullptr;
		if (!transform) return 0;
		for (uint32_t i = 0; i < self->UVQuadCount(); ++i) KIVOQuadBrush::TransformCorners(self->UVQuadCorners(i), *transform);
		return 0;
	}
};

#endif
