/*
 * Walks nested Lua arrays and calls a visitor on the engine objects found, keeping the chain of
 * open tables in a fixed array.
 */
#include "kivo-sim/gfx/KIVORenderTable.h"

#include "kivo-core/KIVOLuaObject.h"

namespace {

// Compares table identity, so equal but separate tables both get walked.
bool IsOnPath(const void* const* path, int depth, const void* table) {
	for (int i = 0; i < depth; ++i) {
		if (path[i] == table) return true;
	}
	return false;
}

// Bounded by MAX_NESTING, so the recursion stays shallow.
void WalkNested(KIVOLuaState& state, int tableIndex, KIVORenderTable::Visitor visit, const void** path, int depth) {
	path[depth] = lua_topointer(state, tableIndex);
	for (int i = 1;; ++i) {
		// each level holds one more value: Lua's own API grows nothing
		state.Reserve(1);
		lua_rawgeti(state, tableIndex, i);
		const int type = lua_type(state, -1);
		if (type == LUA_TUSERDATA) {
			if (KIVOLuaObject* object = state.ReadLuaObject(-1)) visit(*object);
		} else if (type == LUA_TTABLE) {
			const int nestedDepth = depth + 1;
			// The path already includes the current table, so direct self-reference is caught too.
			// Depth 63 is the last that fits the array.
			if (nestedDepth < KIVORenderTable::MAX_NESTING && !IsOnPath(path, nestedDepth, lua_topointer(state, -1))) {
				// TopIndex still names this table after deeper values are pushed.
				WalkNested(state, state.TopIndex(), visit, path, nestedDepth);
			}
		} else {
			state.Drop(1);
			return;
		}
		state.Drop(1);
	}
}

} // namespace

void KIVORenderTable::Walk(KIVOLuaState& state, int index, Visitor visit) {
	if (!state.HasTypeAt(index, LUA_TTABLE)) return;
	const void* path[MAX_NESTING];
	WalkNested(state, state.ToAbsoluteIndex(index), visit, path, 0);
}
