#pragma once
// A Lua state's allocator wrapped so that one growing allocation, counted
// from the arming, fails as when memory runs out. Shared by the tests'
// in-process seam and the sweep's preloaded library, which holds no engine
// code: Lua's API alone here.
#include <cstddef>

extern "C" {
#include <lua.h>
}

struct LuaRefusingAllocator {
	lua_Alloc inner = nullptr;
	void* innerData = nullptr;
	// growing allocations let through before the refusal; -1: none refused
	long untilRefusal = -1;
	bool refused = false;

	static void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
		auto* allocator = static_cast<LuaRefusingAllocator*>(data);
		if (newSize > oldSize && allocator->untilRefusal >= 0 && allocator->untilRefusal-- == 0) {
			allocator->refused = true;
			return nullptr;
		}
		return allocator->inner(allocator->innerData, block, oldSize, newSize);
	}
	void Install(lua_State* L) {
		inner = lua_getallocf(L, &innerData);
		lua_setallocf(L, Allocate, this);
	}
	void Remove(lua_State* L) const { lua_setallocf(L, inner, innerData); }
};
