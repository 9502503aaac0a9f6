// Rectangle queries of a partition against a plain bucket grid over the
// same boxes and masks. The props are boxes 4 to 32 units on a side, one per
// 40 x 40 units of world whatever their number, filed in one level of
// 64-unit cells; the reference files the same boxes by their centres in
// buckets of the same size and answers a rectangle as the level does (the
// rectangle widened by half a cell, each bucket's boxes tested for overlap
// and mask), collecting the hits' numbers. Each iteration runs 200
// rectangles of one size (64 x 64, 256 x 256, 800 x 600) at seeded places
// with the layer's mask; both sides give the same hits (checked before the
// timed runs). "ns per hit" compares across prop counts at one density.
//
// The script-facing pairs run the same worlds' queries from a Lua loop,
// 200 a run: propListForRect (at the three sizes, and 1 x 1 rectangles
// placed where they find nothing), propListForPoint and propForPoint (at
// the centres of seeded props, so each finds at least one) against a bare C
// function, reached as a userdata's method, that returns the same props kept
// in a table as values (nothing for an empty query), and the rectangles
// against a plain Lua bucket grid returning its hits as values (the same
// props as the engine's, checked query by query before the timed runs). A
// second bare function returns the same props read, in the engine's order,
// from the table the script keeps them in (world.props, by their numbers),
// so it reads them from memory in the engine's order too, as the engine
// reads them from the runtime's reference table; the first reads each
// query's props from a small table of its own. Set
// KIVO_BENCH_ITERATIONS to run each a fixed number of times, as instruction
// counts under callgrind need (collect RunScriptLoop only).

#include "BenchEngineState.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/maths/QXBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const float kCellSize = 64.0f;
const float kAreaPerProp = 40.0f * 40.0f;
const int kQueries = 200;
const uint32_t kQueryMask = 3;
const float kQuerySizes[][2] = {{64, 64}, {256, 256}, {800, 600}};

lua_State* EngineState() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext);
	return SelectBenchEngineState(state);
}

struct Rect {
	float xMin, yMin, xMax, yMax;
};

// One prop count's world: the engine's partition and props, and the boxes
// and masks the props were filed with.
struct World {
	KIVOPartition* partition = nullptr;
	std::vector<KIVOProp*> props;
	std::vector<Rect> boxes;
	std::vector<uint32_t> masks;
	float side = 0.0f;
	int cells = 0;
};

World& WorldOf(int count) {
	static std::map<int, std::unique_ptr<World>> worlds;
	std::unique_ptr<World>& slot = worlds[count];
	if (slot) return *slot;
	slot = std::make_unique<World>();
	World& world = *slot;
	world.side = std::sqrt(static_cast<float>(count) * kAreaPerProp);
	world.cells = static_cast<int>(std::ceil(world.side / kCellSize));

	std::mt19937 random(7);
	std::uniform_real_distribution<float> place(0.0f, world.side);
	std::uniform_real_distribution<float> size(4.0f, 32.0f);
	lua_State* L = EngineState();
	// the props stay referenced from the script side, as a game keeps them
	luaL_dostring(L, ("local world = { partition = KIVOPartition.new(), props = {} }\n"
					  "world.partition:reserveLevels(1)\n"
					  "world.partition:setLevel(1, 64, " + std::to_string(world.cells) + ", " + std::to_string(world.cells) + ")\n"
					  "worlds = worlds or {}\n"
					  "worlds[" + std::to_string(count) + "] = world\n"
					  "function addProp(xMin, yMin, xMax, yMax)\n"
					  "  local prop = KIVOProp.new() prop:setBounds(xMin, yMin, 0, xMax, yMax, 0)\n"
					  "  world.partition:insertProp(prop) world.props[#world.props + 1] = prop\n"
					  "  return prop\n"
					  "end\n"
					  "return world.partition")
						 .c_str());
	KIVOLuaState state(L);
	world.partition = state.GetLuaObject<KIVOPartition>(-1, false);
	lua_pop(L, 1);
	for (int i = 0; i < count; ++i) {
		const float x = place(random);
		const float y = place(random);
		const Rect box {x, y, x + size(random), y + size(random)};
		lua_getglobal(L, "addProp");
		lua_pushnumber(L, box.xMin);
		lua_pushnumber(L, box.yMin);
		lua_pushnumber(L, box.xMax);
		lua_pushnumber(L, box.yMax);
		lua_call(L, 4, 1);
		KIVOProp* prop = state.GetLuaObject<KIVOProp>(-1, false);
		lua_pop(L, 1);
		const uint32_t mask = 1u << (random() % 4);
		prop->SetMask(mask);
		world.props.push_back(prop);
		world.boxes.push_back(box);
		world.masks.push_back(mask);
	}
	KIVONodeMgr::Get()->Update();
	return world;
}

std::vector<Rect> Queries(const World& world, int sizeIndex) {
	std::mt19937 random(11);
	const float width = kQuerySizes[sizeIndex][0];
	const float height = kQuerySizes[sizeIndex][1];
	std::uniform_real_distribution<float> x(0.0f, world.side - width);
	std::uniform_real_distribution<float> y(0.0f, world.side - height);
	std::vector<Rect> rects;
	for (int i = 0; i < kQueries; ++i) {
		const float left = x(random);
		const float bottom = y(random);
		rects.push_back({left, bottom, left + width, bottom + height});
	}
	return rects;
}

// The reference: the boxes filed by their centres in buckets that wrap like
// the level's cells, each bucket's entries side by side in one array (the
// buckets in address order, an offset table giving each one's start); a
// query is widened by half a cell.
class BucketGrid {
public:
	explicit BucketGrid(const World& world) : mCells(world.cells), mStarts(static_cast<size_t>(world.cells) * world.cells + 1, 0) {
		std::vector<uint32_t> bucketOf(world.boxes.size());
		for (size_t i = 0; i < world.boxes.size(); ++i) {
			const Rect& box = world.boxes[i];
			const int x = Wrap(static_cast<int>(std::floor((box.xMin + box.xMax) * 0.5f / kCellSize)));
			const int y = Wrap(static_cast<int>(std::floor((box.yMin + box.yMax) * 0.5f / kCellSize)));
			bucketOf[i] = static_cast<uint32_t>(y * mCells + x);
			++mStarts[bucketOf[i] + 1];
		}
		for (size_t i = 1; i < mStarts.size(); ++i) mStarts[i] += mStarts[i - 1];
		mEntries.resize(world.boxes.size());
		std::vector<uint32_t> next(mStarts.begin(), mStarts.end() - 1);
		for (size_t i = 0; i < world.boxes.size(); ++i) {
			mEntries[next[bucketOf[i]]++] = Entry {world.boxes[i], world.masks[i], static_cast<uint32_t>(i)};
		}
	}

	void Query(const Rect& rect, uint32_t mask, std::vector<uint32_t>& hits) const {
		hits.clear();
		const float half = kCellSize * 0.5f;
		const int x0 = static_cast<int>(std::floor((rect.xMin - half) / kCellSize));
		const int y0 = static_cast<int>(std::floor((rect.yMin - half) / kCellSize));
		const int columns = std::min(static_cast<int>(std::floor((rect.xMax + half) / kCellSize)) - x0 + 1, mCells);
		const int rows = std::min(static_cast<int>(std::floor((rect.yMax + half) / kCellSize)) - y0 + 1, mCells);
		const int firstColumn = Wrap(x0);
		for (int y = 0, row = Wrap(y0); y < rows; ++y, row = (row + 1 == mCells) ? 0 : row + 1) {
			for (int x = 0, column = firstColumn; x < columns; ++x, column = (column + 1 == mCells) ? 0 : column + 1) {
				const uint32_t bucket = static_cast<uint32_t>(row * mCells + column);
				for (uint32_t i = mStarts[bucket]; i < mStarts[bucket + 1]; ++i) {
					const Entry& entry = mEntries[i];
					const Rect& box = entry.box;
					if ((entry.mask & mask) && box.xMin <= rect.xMax && rect.xMin <= box.xMax && box.yMin <= rect.yMax
						&& rect.yMin <= box.yMax) {
						hits.push_back(entry.number);
					}
				}
			}
		}
	}

private:
	struct Entry {
		Rect box;
		uint32_t mask;
		uint32_t number;
	};

	int Wrap(int coord) const { return ((coord % mCells) + mCells) % mCells; }

	int mCells;
	std::vector<uint32_t> mStarts;
	std::vector<Entry> mEntries;
};

uint32_t EngineQuery(World& world, KIVOPartitionResultBuffer& buffer, const Rect& rect) {
	QXBox box;
	box.min.Init(rect.xMin, rect.yMin, 0.0f);
	box.max.Init(rect.xMax, rect.yMax, 0.0f);
	return world.partition->GatherByBox(buffer, nullptr, box, kQueryMask);
}

// Whether the engine finds, for every query, the props the reference finds.
bool SameHits(World& world, const BucketGrid& grid, const std::vector<Rect>& rects) {
	std::unordered_map<const KIVOProp*, uint32_t> numbers;
	for (size_t i = 0; i < world.props.size(); ++i) numbers[world.props[i]] = static_cast<uint32_t>(i);
	KIVOPartitionResultBuffer buffer;
	std::vector<uint32_t> expected;
	for (const Rect& rect : rects) {
		const uint32_t total = EngineQuery(world, buffer, rect);
		buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
		std::vector<uint32_t> found;
		for (uint32_t i = 0; i < total; ++i) found.push_back(numbers[buffer.GetResultUnsafe(i)->mProp]);
		grid.Query(rect, kQueryMask, expected);
		std::sort(found.begin(), found.end());
		std::sort(expected.begin(), expected.end());
		if (found != expected) return false;
	}
	return true;
}

void SetPerHitCounters(benchmark::State& state, size_t hits) {
	state.counters["hits per query"] = static_cast<double>(hits) / kQueries;
	state.counters["ns per hit"] = benchmark::Counter(static_cast<double>(hits) * 1e-9,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PartitionRectQueries(benchmark::State& state) {
	World& world = WorldOf(static_cast<int>(state.range(0)));
	const std::vector<Rect> rects = Queries(world, static_cast<int>(state.range(1)));
	if (!SameHits(world, BucketGrid(world), rects)) state.SkipWithError("the hits differ from the reference's");
	KIVOPartitionResultBuffer buffer;
	size_t hits = 0;
	for (const Rect& rect : rects) hits += EngineQuery(world, buffer, rect);
	for (auto _ : state) {
		for (const Rect& rect : rects) benchmark::DoNotOptimize(EngineQuery(world, buffer, rect));
	}
	SetPerHitCounters(state, hits);
}

void BM_PlainBucketGridRectQueries(benchmark::State& state) {
	World& world = WorldOf(static_cast<int>(state.range(0)));
	const std::vector<Rect> rects = Queries(world, static_cast<int>(state.range(1)));
	const BucketGrid grid(world);
	std::vector<uint32_t> found;
	size_t hits = 0;
	for (const Rect& rect : rects) {
		grid.Query(rect, kQueryMask, found);
		hits += found.size();
	}
	for (auto _ : state) {
		for (const Rect& rect : rects) {
			grid.Query(rect, kQueryMask, found);
			benchmark::DoNotOptimize(found.data());
		}
	}
	SetPerHitCounters(state, hits);
}

// prop count, then the query size: 64 x 64, 256 x 256, 800 x 600
void QueryArgs(benchmark::internal::Benchmark* bench) {
	for (int count : {6000, 100000}) {
		for (int size = 0; size < 3; ++size) bench->Args({count, size});
	}
	FixedIterations(bench);
}


// ---- from a script ----

const int kScriptCount = 100000;
// the query kinds of the script pairs after the three rectangle sizes
const int kEmptyRects = 3;
const int kPoints = 4;

void RunLuaOrDie(lua_State* L, const std::string& chunk, int results) {
	if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, results, 0) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
}

// Each query's hits as the props' numbers in world.props, in the engine's
// order; a query record's seventh field names its list here.
std::vector<std::vector<int>>& HitNumberLists() {
	static std::vector<std::vector<int>> lists;
	return lists;
}

// The reference in the engine's memory order: returns the props of the
// list its last argument names, read from its upvalue, the script's table.
int BareReturnsNumberedProps(lua_State* L) {
	const lua_Integer list = lua_tointeger(L, lua_gettop(L));
	if (list < 1 || static_cast<size_t>(list) > HitNumberLists().size()) return 0;
	const std::vector<int>& numbers = HitNumberLists()[static_cast<size_t>(list - 1)];
	const int total = static_cast<int>(numbers.size());
	if (!lua_checkstack(L, total)) return luaL_error(L, "too many props");
	for (int number : numbers) lua_rawgeti(L, lua_upvalueindex(1), number);
	return total;
}

// Gives each query record of scriptQueries[key] the number of a list of
// its hits' numbers (of its field given), in field + 2.
void NumberHits(lua_State* L, const std::string& key, int field) {
	RunLuaOrDie(L, "local world = worlds[" + std::to_string(kScriptCount) + "]\n"
		"if not world.numbers then world.numbers = {} for i, prop in ipairs(world.props) do world.numbers[prop] = i end end\n"
		"local lists = {}\n"
		"for i, q in ipairs(scriptQueries['" + key + "']) do\n"
		"  local list = {} for j, prop in ipairs(q[" + std::to_string(field) + "]) do list[j] = world.numbers[prop] end\n"
		"  lists[i] = list\n"
		"end\n"
		"return lists", 1);
	const int lists = lua_gettop(L);
	std::vector<int> listNumbers;
	for (int i = 1; i <= static_cast<int>(lua_objlen(L, lists)); ++i) {
		lua_rawgeti(L, lists, i);
		std::vector<int> numbers;
		for (int j = 1; j <= static_cast<int>(lua_objlen(L, -1)); ++j) {
			lua_rawgeti(L, -1, j);
			numbers.push_back(static_cast<int>(lua_tointeger(L, -1)));
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
		HitNumberLists().push_back(std::move(numbers));
		listNumbers.push_back(static_cast<int>(HitNumberLists().size()));
	}
	lua_pop(L, 1);
	lua_getglobal(L, "scriptQueries");
	lua_getfield(L, -1, key.c_str());
	for (size_t i = 0; i < listNumbers.size(); ++i) {
		lua_rawgeti(L, -1, static_cast<int>(i + 1));
		lua_pushinteger(L, listNumbers[i]);
		lua_rawseti(L, -2, field + 2);
		lua_pop(L, 1);
	}
	lua_pop(L, 2);
}

// The reference: returns the props of its last argument, a table, as values.
int BareReturnProps(lua_State* L) {
	const int list = lua_gettop(L);
	if (!lua_istable(L, list)) return 0;
	const int total = static_cast<int>(lua_objlen(L, list));
	if (!lua_checkstack(L, total)) return luaL_error(L, "too many props");
	for (int i = 1; i <= total; ++i) lua_rawgeti(L, list, i);
	return total;
}

const char* const kLuaBucketGrid = R"(
local floor, min, unpack = math.floor, math.min, unpack
local Grid = {}
Grid.__index = Grid
function newBucketGrid(cells, cellSize)
	return setmetatable({ cells = cells, size = cellSize, buckets = {}, out = {} }, Grid)
end
function Grid:add(prop, xMin, yMin, xMax, yMax)
	local cells, size = self.cells, self.size
	local key = (floor((yMin + yMax) * 0.5 / size) % cells) * cells + floor((xMin + xMax) * 0.5 / size) % cells + 1
	local bucket = self.buckets[key]
	if not bucket then bucket = {} self.buckets[key] = bucket end
	bucket[#bucket + 1] = { xMin, yMin, xMax, yMax, prop }
end
function Grid:query(xMin, yMin, xMax, yMax)
	local cells, size, buckets, out = self.cells, self.size, self.buckets, self.out
	local half = size * 0.5
	local x0 = floor((xMin - half) / size)
	local y0 = floor((yMin - half) / size)
	local columns = min(floor((xMax + half) / size) - x0 + 1, cells)
	local rows = min(floor((yMax + half) / size) - y0 + 1, cells)
	local n = 0
	local row = y0 % cells
	for _ = 1, rows do
		local column = x0 % cells
		for _ = 1, columns do
			local bucket = buckets[row * cells + column + 1]
			if bucket then
				for i = 1, #bucket do
					local e = bucket[i]
					if e[1] <= xMax and xMin <= e[3] and e[2] <= yMax and yMin <= e[4] then
						n = n + 1
						out[n] = e[5]
					end
				end
			end
			column = column + 1
			if column == cells then column = 0 end
		end
		row = row + 1
		if row == cells then row = 0 end
	end
	return unpack(out, 1, n)
end
)";

// Makes, once per world and query kind, the global table scriptQueries[key]
// of records { xMin, yMin, xMax, yMax, hits, { best } } (the hits what the
// engine's own query returns, the best prop for points only), and once the
// bench objects: a userdata whose method returns its last argument's props,
// and the world's plain Lua grid. Returns the hits of all the queries.
size_t MakeScriptQueries(int count, int kind) {
	static std::map<std::pair<int, int>, size_t> made;
	const auto key = std::make_pair(count, kind);
	const auto found = made.find(key);
	if (found != made.end()) return found->second;
	World& world = WorldOf(count);
	lua_State* L = EngineState();
	if (made.empty()) {
		lua_newuserdata(L, 1);
		lua_newtable(L);
		lua_newtable(L);
		lua_pushcfunction(L, BareReturnProps);
		lua_setfield(L, -2, "query");
		lua_setfield(L, -2, "__index");
		lua_setmetatable(L, -2);
		lua_setglobal(L, "bareQuery");
		RunLuaOrDie(L, kLuaBucketGrid, 0);
	}
	static std::map<int, bool> numberedQueries;
	if (!numberedQueries[count]) {
		numberedQueries[count] = true;
		RunLuaOrDie(L, "return " + std::string("worlds[") + std::to_string(count) + "].props", 1);
		lua_newuserdata(L, 1);
		lua_newtable(L);
		lua_newtable(L);
		lua_pushvalue(L, -4);
		lua_pushcclosure(L, BareReturnsNumberedProps, 1);
		lua_setfield(L, -2, "query");
		lua_setfield(L, -2, "__index");
		lua_setmetatable(L, -2);
		lua_setglobal(L, "bareNumberedQuery");
		lua_pop(L, 1);
	}
	const std::string worldName = "worlds[" + std::to_string(count) + "]";
	static std::map<int, bool> grids;
	if (!grids[count]) {
		grids[count] = true;
		RunLuaOrDie(L, "local world = " + worldName + "\n"
			"world.grid = newBucketGrid(" + std::to_string(world.cells) + ", " + std::to_string(kCellSize) + ")\n"
			"return function(i, xMin, yMin, xMax, yMax) world.grid:add(world.props[i], xMin, yMin, xMax, yMax) end", 1);
		for (size_t i = 0; i < world.boxes.size(); ++i) {
			const Rect& box = world.boxes[i];
			lua_pushvalue(L, -1);
			lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
			lua_pushnumber(L, box.xMin);
			lua_pushnumber(L, box.yMin);
			lua_pushnumber(L, box.xMax);
			lua_pushnumber(L, box.yMax);
			lua_call(L, 5, 0);
		}
		lua_pop(L, 1);
	}

	std::vector<Rect> rects;
	if (kind < kEmptyRects) {
		rects = Queries(world, kind);
	} else if (kind == kEmptyRects) {
		// 1 x 1 rectangles at seeded places that no box reaches
		std::mt19937 random(13);
		std::uniform_real_distribution<float> place(0.0f, world.side - 1.0f);
		const BucketGrid grid(world);
		std::vector<uint32_t> hits;
		while (rects.size() < static_cast<size_t>(kQueries)) {
			const float x = place(random);
			const float y = place(random);
			const Rect rect {x, y, x + 1.0f, y + 1.0f};
			grid.Query(rect, 0xFFFFFFFF, hits);
			if (hits.empty()) rects.push_back(rect);
		}
	} else {
		// the centres of seeded props
		std::mt19937 random(17);
		for (int i = 0; i < kQueries; ++i) {
			const Rect& box = world.boxes[random() % world.boxes.size()];
			const float x = (box.xMin + box.xMax) * 0.5f;
			const float y = (box.yMin + box.yMax) * 0.5f;
			rects.push_back({x, y, x, y});
		}
	}
	// a rectangle's hits checked against the Lua grid's; a point's best prop kept
	const char* const query = (kind == kPoints)
		? "q[5] = { world.partition:propListForPoint(xMin, yMin, 0) }\n"
		  "q[6] = { world.partition:propForPoint(xMin, yMin, 0) }\n"
		: "q[5] = { world.partition:propListForRect(xMin, yMin, xMax, yMax) }\n"
		  "local gridHits = { world.grid:query(xMin, yMin, xMax, yMax) }\n"
		  "if #gridHits ~= #q[5] then error('the Lua grid finds ' .. #gridHits .. ', the engine ' .. #q[5]) end\n"
		  "local engineHits = {} for _, prop in ipairs(q[5]) do engineHits[prop] = true end\n"
		  "for _, prop in ipairs(gridHits) do if not engineHits[prop] then error('the Lua grid finds another prop') end end\n";
	RunLuaOrDie(L, "scriptQueries = scriptQueries or {}\n"
		"local world, queries = " + worldName + ", {}\n"
		"scriptQueries['" + std::to_string(count) + "/" + std::to_string(kind) + "'] = queries\n"
		"return function(xMin, yMin, xMax, yMax)\n"
		"  local q = { xMin, yMin, xMax, yMax }\n" + query +
		"  queries[#queries + 1] = q\n"
		"  return #q[5]\n"
		"end", 1);
	size_t hits = 0;
	for (const Rect& rect : rects) {
		lua_pushvalue(L, -1);
		lua_pushnumber(L, rect.xMin);
		lua_pushnumber(L, rect.yMin);
		lua_pushnumber(L, rect.xMax);
		lua_pushnumber(L, rect.yMax);
		if (lua_pcall(L, 4, 1, 0) != 0) {
			fprintf(stderr, "%s\n", lua_tostring(L, -1));
			abort();
		}
		hits += static_cast<size_t>(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	if ((kind == kEmptyRects) && (hits != 0)) {
		fprintf(stderr, "an empty query found props\n");
		abort();
	}
	const std::string queriesKey = std::to_string(count) + "/" + std::to_string(kind);
	NumberHits(L, queriesKey, 5);
	made[key] = hits;
	return hits;
}

// The timed loop alone, for callgrind's --toggle-collect.
__attribute__((noinline)) void RunScriptLoop(benchmark::State& state, lua_State* L, int loop) {
	for (auto _ : state) {
		lua_pushvalue(L, loop);
		lua_call(L, 0, 0);
	}
}

// Runs "for each query q of the kind: call" over the world of kScriptCount
// props; "the hits" counts the props each query returns.
void RunScriptQueries(benchmark::State& state, int kind, const char* call, bool countBest) {
	const size_t listHits = MakeScriptQueries(kScriptCount, kind);
	lua_State* L = EngineState();
	RunLuaOrDie(L, "local world, queries = worlds[" + std::to_string(kScriptCount) + "], scriptQueries['"
		+ std::to_string(kScriptCount) + "/" + std::to_string(kind) + "']\n"
		"local partition, grid, bare, bareNumbered = world.partition, world.grid, bareQuery, bareNumberedQuery\n"
		"return function() for i = 1, #queries do local q = queries[i] " + call + " end end", 1);
	const int loop = lua_gettop(L);
	lua_gc(L, LUA_GCCOLLECT, 0);
	RunScriptLoop(state, L, loop);
	lua_settop(L, loop - 1);
	const size_t hits = countBest ? kQueries : listHits;
	state.counters["hits per query"] = static_cast<double>(hits) / kQueries;
	const double perUnit = static_cast<double>(hits ? hits : kQueries) * 1e-9;
	state.counters[hits ? "ns per hit" : "ns per query"] =
		benchmark::Counter(perUnit, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScriptPropListForRect(benchmark::State& state) {
	RunScriptQueries(state, static_cast<int>(state.range(0)), "partition:propListForRect(q[1], q[2], q[3], q[4])", false);
}

void BM_ScriptBareReturnsRectHits(benchmark::State& state) {
	RunScriptQueries(state, static_cast<int>(state.range(0)), "bare:query(q[1], q[2], q[3], q[4], q[5])", false);
}

void BM_ScriptBareReturnsNumberedRectHits(benchmark::State& state) {
	RunScriptQueries(state, static_cast<int>(state.range(0)), "bareNumbered:query(q[1], q[2], q[3], q[4], q[7])", false);
}

void BM_ScriptLuaBucketGridRect(benchmark::State& state) {
	RunScriptQueries(state, static_cast<int>(state.range(0)), "grid:query(q[1], q[2], q[3], q[4])", false);
}

void BM_ScriptPropListForPoint(benchmark::State& state) {
	RunScriptQueries(state, kPoints, "partition:propListForPoint(q[1], q[2], 0)", false);
}

void BM_ScriptBareReturnsPointHits(benchmark::State& state) {
	RunScriptQueries(state, kPoints, "bare:query(q[1], q[2], 0, q[5])", false);
}

void BM_ScriptBareReturnsNumberedPointHits(benchmark::State& state) {
	RunScriptQueries(state, kPoints, "bareNumbered:query(q[1], q[2], 0, q[7])", false);
}

void BM_ScriptPropForPoint(benchmark::State& state) {
	RunScriptQueries(state, kPoints, "partition:propForPoint(q[1], q[2], 0)", true);
}

void BM_ScriptBareReturnsBestProp(benchmark::State& state) {
	RunScriptQueries(state, kPoints, "bare:query(q[1], q[2], 0, q[6])", true);
}

// the query kind: 64 x 64, 256 x 256, 800 x 600, then 1 x 1 finding nothing
void ScriptRectArgs(benchmark::internal::Benchmark* bench) {
	for (int kind = 0; kind <= kEmptyRects; ++kind) bench->Arg(kind);
	FixedIterations(bench);
}

} // namespace

BENCHMARK(BM_PartitionRectQueries)->Apply(QueryArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBucketGridRectQueries)->Apply(QueryArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptPropListForRect)->Apply(ScriptRectArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptBareReturnsRectHits)->Apply(ScriptRectArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptBareReturnsNumberedRectHits)->Apply(ScriptRectArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptLuaBucketGridRect)->Apply(ScriptRectArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptPropListForPoint)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptBareReturnsPointHits)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptBareReturnsNumberedPointHits)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptPropForPoint)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptBareReturnsBestProp)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);
