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

#include "BenchEngineState.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/QXBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const float kCellSize = 64.0f;
const float kAreaPerProp = 40.0f * 40.0f;
const int kQueries = 200;
const uint32_t kQueryMask = 3;
const float kQuerySizes[][2] = {{64, 64}, {256, 256}, {800, 600}};

lua_State* EngineState() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext);
	return state;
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
}

} // namespace

BENCHMARK(BM_PartitionRectQueries)->Apply(QueryArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBucketGridRectQueries)->Apply(QueryArgs)->Unit(benchmark::kMicrosecond);
