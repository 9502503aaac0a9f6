#include "kivo-core/KIVOLuaState.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// The engine functions' singletons are gone while the state closes at
// teardown, yet finalizers still run script code that may call them: there
// a call does nothing. Off only while that close runs.
std::atomic<bool> sEngineFunctionsLive {true};

// Each registered function is called through a guard of its own, which
// finds the function in its slot: the live path costs a flag test and no
// upvalue read, so a class function costs what a bare one does.
constexpr size_t kGuardSlots = 4096;
lua_CFunction sGuardedFunctions[kGuardSlots];

template <size_t Slot>
int CallInSlotWhileContextLives(lua_State* L) {
	if (!sEngineFunctionsLive.load(std::memory_order_relaxed)) return 0;
	return sGuardedFunctions[Slot](L);
}

template <size_t... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> MakeSlotGuards(std::index_sequence<Slots...>) {
	return {{&CallInSlotWhileContextLives<Slots>...}};
}

constexpr std::array<lua_CFunction, kGuardSlots> kSlotGuards = MakeSlotGuards(std::make_index_sequence<kGuardSlots>());

// The guard of a function once all slots are taken: the function is the
// closure's last upvalue (after its class's name, when it has one).
int CallWhileContextLives(lua_State* L) {
	if (!sEngineFunctionsLive.load(std::memory_order_relaxed)) return 0;
	const int upvalue = lua_type(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA ? 1 : 2;
	return reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(upvalue)))(L);
}

// The class whose methods are being registered; each of them keeps its name
// as its first upvalue, which only the refusal of a bad self reads.
const char* sRegisteringClass = nullptr;

// The slot guard of the function, the same for each registration of it;
// null once the slots are all taken.
lua_CFunction SlotGuardFor(lua_CFunction function) {
	static std::mutex mutex;
	static std::unordered_map<lua_CFunction, size_t> slots;
	std::lock_guard<std::mutex> hold(mutex);
	const auto found = slots.find(function);
	if (found != slots.end()) return kSlotGuards[found->second];
	if (slots.size() == kGuardSlots) return nullptr;
	const size_t slot = slots.size();
	sGuardedFunctions[slot] = function;
	slots.emplace(function, slot);
	return kSlotGuards[slot];
}

} // namespace

void KIVOLuaState::RegisterFunctions(const luaL_Reg* functions) const {
	Reserve(4);
	const int table = ToAbsoluteIndex(-1);
	const int named = sRegisteringClass ? 1 : 0;
	// the name made once, then copied to each function
	if (named) lua_pushstring(mState, sRegisteringClass);
	for (; functions->name; ++functions) {
		if (named) lua_pushvalue(mState, table + 1);
		if (lua_CFunction guard = SlotGuardFor(functions->func)) {
			lua_pushcclosure(mState, guard, named);
		} else {
			lua_pushlightuserdata(mState, reinterpret_cast<void*>(functions->func));
			lua_pushcclosure(mState, CallWhileContextLives, named + 1);
		}
		lua_setfield(mState, table, functions->name);
	}
	lua_settop(mState, table);
}

const char* KIVOLuaState::SetRegisteringClass(const char* name) {
	return std::exchange(sRegisteringClass, name);
}

void KIVOLuaState::SetEngineFunctionsLive(bool live) {
	sEngineFunctionsLive.store(live, std::memory_order_relaxed);
}
