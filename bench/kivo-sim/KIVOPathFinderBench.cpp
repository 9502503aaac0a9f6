// The path finder over a grid path graph against a plain A* in C++ over the
// same walled grid: the same moves (eight, diagonals included), the same
// float costs and the same diagonal-distance estimate, with a
// std::priority_queue for the open states and a bitmap for the closed ones.
// Each runs one whole search from the top-left corner to the bottom-right
// one per iteration; the "ns per node" counters give the time per expanded
// node, to compare across sizes.

#include "BenchEngineState.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/decks/KIVOGridPathGraph.h"
#include "kivo-sim/decks/KIVOPathFinder.h"
#include "kivo-sim/sim/AKUSim.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace {

void EnsureEngine() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext);
	SelectBenchEngineState(state);
}

// Tiles of an n x n grid, row by row: 1 open, 0 wall.
using Tiles = std::vector<uint32_t>;

// Whether the last cell is reached from the first by the eight moves.
bool CornersConnect(const Tiles& tiles, int n) {
	std::vector<bool> seen(tiles.size(), false);
	std::vector<int> stack = {0};
	seen[0] = true;
	while (!stack.empty()) {
		const int cell = stack.back();
		stack.pop_back();
		if (cell == n * n - 1) return true;
		const int x = cell % n;
		const int y = cell / n;
		for (int dy = -1; dy <= 1; ++dy) {
			for (int dx = -1; dx <= 1; ++dx) {
				const int nx = x + dx;
				const int ny = y + dy;
				if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
				const int next = ny * n + nx;
				if (seen[next] || !tiles[next]) continue;
				seen[next] = true;
				stack.push_back(next);
			}
		}
	}
	return false;
}

// Straight walls of random length and direction, about one cell in five,
// seeded; reseeded until the corners connect.
Tiles WalledGrid(int n) {
	for (uint32_t seed = 1;; ++seed) {
		std::mt19937 random(seed);
		Tiles tiles(static_cast<size_t>(n) * n, 1);
		const int walls = n * n / 40;
		for (int w = 0; w < walls; ++w) {
			int x = static_cast<int>(random() % n);
			int y = static_cast<int>(random() % n);
			const bool across = (random() & 1) != 0;
			const int length = 4 + static_cast<int>(random() % 12);
			for (int i = 0; i < length && x < n && y < n; ++i) {
				tiles[static_cast<size_t>(y) * n + x] = 0;
				(across ? x : y) += 1;
			}
		}
		tiles.front() = 1;
		tiles.back() = 1;
		if (CornersConnect(tiles, n)) return tiles;
	}
}

// The plain A*: a node is expanded the first time it leaves the queue;
// a cheaper route found later pushes it again.
struct ReferenceSearch {
	int n = 0;
	const Tiles* tiles = nullptr;
	std::vector<float> g;
	std::vector<uint8_t> closed;
	int expanded = 0;

	float Estimate(int x, int y, int tx, int ty, float diagonal) const {
		const float dx = static_cast<float>(std::abs(tx - x));
		const float dy = static_cast<float>(std::abs(ty - y));
		if (dx < dy) return (dx * diagonal) + ((dy - dx) * 1.0f);
		return (dy * diagonal) + ((dx - dy) * 1.0f);
	}

	bool Run() {
		const size_t cells = static_cast<size_t>(n) * n;
		g.assign(cells, std::numeric_limits<float>::infinity());
		closed.assign(cells, 0);
		expanded = 0;
		const float diagonal = std::sqrt(1.0f + 1.0f);
		const int target = n * n - 1;
		const int tx = target % n;
		const int ty = target / n;
		using Entry = std::pair<float, int>;
		std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
		g[0] = 0.0f;
		open.push({Estimate(0, 0, tx, ty, diagonal), 0});
		static const int moves[8][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
		while (!open.empty()) {
			const int cell = open.top().second;
			open.pop();
			if (closed[cell]) continue;
			if (cell == target) return true;
			closed[cell] = 1;
			++expanded;
			const int x = cell % n;
			const int y = cell / n;
			for (int m = 0; m < 8; ++m) {
				const int nx = x + moves[m][0];
				const int ny = y + moves[m][1];
				if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
				const int next = ny * n + nx;
				const uint32_t tile = (*tiles)[next];
				if (tile == 0 || (tile & 0x80000000) || closed[next]) continue;
				const float step = (m < 4) ? 1.0f : diagonal;
				const float cost = g[cell] + step;
				if (!(cost < g[next])) continue;
				g[next] = cost;
				open.push({cost + Estimate(nx, ny, tx, ty, diagonal), next});
			}
		}
		return false;
	}
};

// Counts the expansions of the finder, outside the timed runs.
class CountingGridPathGraph : public KIVOGridPathGraph {
public:
	void ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) override {
		++mExpanded;
		KIVOGridPathGraph::ExpandNeighbors(finder, nodeID);
	}
	int mExpanded = 0;
};

void SetPerNodeCounter(benchmark::State& state, int expanded) {
	state.counters["expanded"] = expanded;
	state.counters["ns per node"] = benchmark::Counter(static_cast<double>(expanded) * 1e-9,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PathFinderGridGraph(benchmark::State& state) {
	EnsureEngine();
	const int n = static_cast<int>(state.range(0));
	const Tiles tiles = WalledGrid(n);
	KIVOGrid* grid = new KIVOGrid();
	grid->SetWidth(n);
	grid->SetHeight(n);
	grid->OnSizeChanged();
	for (int y = 0; y < n; ++y) {
		for (int x = 0; x < n; ++x) grid->SetTile(x, y, tiles[static_cast<size_t>(y) * n + x]);
	}
	CountingGridPathGraph* graph = new CountingGridPathGraph();
	graph->SetGrid(grid);
	KIVOPathFinder* finder = new KIVOPathFinder();
	finder->AddRef();
	finder->SetGraph(graph);
	finder->SetHeuristic(KIVOGridPathGraph::DIAGONAL_DISTANCE);

	finder->Init(0, n * n - 1);
	finder->FindPath(-1);
	if (!finder->GetPathSize()) state.SkipWithError("no path");
	const int expanded = graph->mExpanded;

	for (auto _ : state) {
		finder->Init(0, n * n - 1);
		benchmark::DoNotOptimize(finder->FindPath(-1));
	}
	SetPerNodeCounter(state, expanded);
	state.counters["path"] = finder->GetPathSize();
	finder->DropRef();
}

void BM_PlainAStarPriorityQueue(benchmark::State& state) {
	const int n = static_cast<int>(state.range(0));
	const Tiles tiles = WalledGrid(n);
	ReferenceSearch search;
	search.n = n;
	search.tiles = &tiles;
	if (!search.Run()) state.SkipWithError("no path");
	for (auto _ : state) {
		benchmark::DoNotOptimize(search.Run());
	}
	SetPerNodeCounter(state, search.expanded);
}

} // namespace

BENCHMARK(BM_PathFinderGridGraph)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
BENCHMARK(BM_PlainAStarPriorityQueue)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);
