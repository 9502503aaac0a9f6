// The simulation's per-frame walks, each against a plain C++ loop doing the
// same work over structs, in the same binary, so one run gives the ratio:
// 10,000 linked attributes settled by the node manager (a fan from one
// source, and a chain), and 100 groups of 100 looping timers stepped by the
// action manager (their node updates included, as in a frame), against plain
// timers of 32 bytes and against plain timers with an engine timer's
// footprint (what the memory an engine timer spans costs by itself).
// KIVO_BENCH_ITERATIONS fixes the iterations, for instruction counts.

#include "BenchEngineState.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/sim/AKUSim.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

constexpr int kLinkedNodes = 10000;
constexpr int kGroups = 100;
constexpr int kTimersPerGroup = 100;
constexpr float kStep = 1.0f / 60.0f;

lua_State* EngineState() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext);
	return SelectBenchEngineState(state);
}

void Run(lua_State* L, const char* chunk) {
	if (luaL_dostring(L, chunk) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
}

KIVONode* GlobalNode(lua_State* L, const char* name) {
	lua_getglobal(L, name);
	KIVOLuaState state(L);
	KIVONode* node = state.GetLuaObject<KIVONode>(-1, false);
	lua_pop(L, 1);
	if (!node) abort();
	return node;
}

// Script nodes made as a game makes them: attribute 0 of each pulls
// attribute 0 of the source (fan) or of the node before it (chain).
const char* const kGraphScript =
	"local shape = ...\n"
	"local nodes = {}\n"
	"local source = KIVOScriptNode.new() source:reserveAttrs(1)\n"
	"local previous = source\n"
	"for i = 1, %d do\n"
	"  local node = KIVOScriptNode.new() node:reserveAttrs(1)\n"
	"  node:setAttrLink(0, shape == 'chain' and previous or source, 0)\n"
	"  nodes[i] = node previous = node\n"
	"end\n"
	"_G[shape .. 'Nodes'], _G[shape .. 'Source'], _G[shape .. 'Last'] = nodes, source, previous\n";

void MakeGraph(lua_State* L, const char* shape) {
	char chunk[1024];
	snprintf(chunk, sizeof(chunk), kGraphScript, kLinkedNodes);
	if (luaL_loadstring(L, chunk) != 0) abort();
	lua_pushstring(L, shape);
	if (lua_pcall(L, 1, 0, 0) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
}

void SettleGraph(benchmark::State& state, const char* shape) {
	lua_State* L = EngineState();
	const std::string name(shape);
	lua_getglobal(L, (name + "Source").c_str());
	const bool made = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (!made) MakeGraph(L, shape);
	KIVONode* source = GlobalNode(L, (name + "Source").c_str());
	KIVONode* last = GlobalNode(L, (name + "Last").c_str());
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Get();
	float value = 0.0f;
	for (auto _ : state) {
		value += 1.0f;
		KIVOAttrOp attrOp;
		attrOp.SetValue<float>(value);
		source->HandleAttrOp(0, attrOp, KIVOAttrOp::OP_SET);
		source->ScheduleUpdate();
		nodeMgr->Update();
		benchmark::DoNotOptimize(last->GetAttributeValue<float>(0, 0.0f));
	}
	if (last->GetAttributeValue<float>(0, 0.0f) != value) abort();
	state.SetItemsProcessed(state.iterations() * kLinkedNodes);
}

// The plain side: nodes made one by one, as a game makes its objects, the
// walk that lists what the new value reaches, and the list in update order,
// each node pulling its source's value.
struct PlainNode {
	PlainNode* source = nullptr;
	std::vector<PlainNode*> dependents;
	float value = 0.0f;
	bool scheduled = false;
};

void SettlePlain(benchmark::State& state, bool chain) {
	std::vector<std::unique_ptr<PlainNode>> owned;
	for (int i = 0; i <= kLinkedNodes; ++i) owned.push_back(std::make_unique<PlainNode>());
	std::vector<PlainNode*> nodes;
	for (auto& node : owned) nodes.push_back(node.get());
	for (int i = 1; i <= kLinkedNodes; ++i) {
		nodes[i]->source = chain ? nodes[i - 1] : nodes[0];
		nodes[i]->source->dependents.push_back(nodes[i]);
	}
	std::vector<PlainNode*> order;
	std::vector<PlainNode*> work;
	float value = 0.0f;
	for (auto _ : state) {
		value += 1.0f;
		nodes[0]->value = value;
		order.clear();
		work.push_back(nodes[0]);
		while (!work.empty()) {
			PlainNode* node = work.back();
			work.pop_back();
			if (node->scheduled) continue;
			node->scheduled = true;
			order.push_back(node);
			for (auto it = node->dependents.rbegin(); it != node->dependents.rend(); ++it) work.push_back(*it);
		}
		for (PlainNode* node : order) {
			if (node->source) node->value = node->source->value;
			node->scheduled = false;
		}
		benchmark::DoNotOptimize(nodes[kLinkedNodes]->value);
	}
	if (nodes[kLinkedNodes]->value != value) abort();
	state.SetItemsProcessed(state.iterations() * kLinkedNodes);
}

void BM_NodeGraphFan(benchmark::State& state) { SettleGraph(state, "fan"); }
void BM_PlainGraphFan(benchmark::State& state) { SettlePlain(state, false); }
void BM_NodeGraphChain(benchmark::State& state) { SettleGraph(state, "chain"); }
void BM_PlainGraphChain(benchmark::State& state) { SettlePlain(state, true); }
BENCHMARK(BM_NodeGraphFan)->Apply(FixedIterations);
BENCHMARK(BM_PlainGraphFan)->Apply(FixedIterations);
BENCHMARK(BM_NodeGraphChain)->Apply(FixedIterations);
BENCHMARK(BM_PlainGraphChain)->Apply(FixedIterations);

// Looping timers with spans of 5 to 15 seconds, so a few wrap in each frame.
const char* const kTreeScript =
	"timerGroups = {}\n"
	"for g = 1, %d do\n"
	"  local group = KIVOAction.new() group:setAutoStop(false) group:start()\n"
	"  for i = 1, %d do\n"
	"    local timer = KIVOTimer.new()\n"
	"    timer:setSpan(5 + (g * %d + i) %% 100 / 10) timer:setMode(KIVOTimer.LOOP)\n"
	"    timer:start(group)\n"
	"  end\n"
	"  timerGroups[g] = group\n"
	"end\n";

void BM_ActionTreeTimers(benchmark::State& state) {
	lua_State* L = EngineState();
	char chunk[1024];
	snprintf(chunk, sizeof(chunk), kTreeScript, kGroups, kTimersPerGroup, kTimersPerGroup);
	Run(L, chunk);
	KIVOActionMgr* actionMgr = KIVOActionMgr::Get();
	KIVONodeMgr* nodeMgr = KIVONodeMgr::Get();
	// the first update gives every timer its zero step
	actionMgr->Update(kStep);
	nodeMgr->Update();
	for (auto _ : state) {
		actionMgr->Update(kStep);
		nodeMgr->Update();
	}
	Run(L, "for _, group in ipairs(timerGroups) do group:stop() end timerGroups = nil");
	state.SetItemsProcessed(state.iterations() * kGroups * kTimersPerGroup);
}
BENCHMARK(BM_ActionTreeTimers)->Apply(FixedIterations);

// The plain side: the same tree of timers made one by one, each step
// advancing a timer's time, wrapping it at the end of its span and listing
// the timer as changed; then the changed timers are walked, as the nodes are.
struct PlainTimer {
	float time = 0.0f;
	float start = 0.0f;
	float end = 1.0f;
	float speed = 1.0f;
	float direction = 1.0f;
	float throttle = 1.0f;
	uint32_t loops = 0;
	bool changed = false;
};

// The plain timers with the engine's footprint: an object of six cache
// lines from one block in the order made, as the node pools give them, its
// fields on the four lines a step and the pass read of an engine timer (the
// tree's link and flags, the pass and throttle, the time, the listing).
struct alignas(64) WideTimer {
	bool paused = false;
	alignas(64) float throttle = 1.0f;
	alignas(64) float time = 0.0f;
	float start = 0.0f;
	float end = 1.0f;
	float speed = 1.0f;
	float direction = 1.0f;
	uint32_t loops = 0;
	alignas(64) bool changed = false;
	alignas(64) char rest[128] = {};
};
static_assert(sizeof(WideTimer) == 384, "the size of an engine timer's block");

template <typename Timer>
struct PlainGroup {
	std::vector<Timer*> timers;
	float throttle = 1.0f;
};

float PlainTimerEnd(int g, int i) {
	return 5.0f + static_cast<float>(((g + 1) * kTimersPerGroup + i + 1) % 100) / 10.0f;
}

template <typename Timer>
void StepPlainTree(benchmark::State& state, std::vector<PlainGroup<Timer>>& groups) {
	std::vector<Timer*> changed;
	for (auto _ : state) {
		for (auto& group : groups) {
			const float step = kStep * group.throttle;
			for (Timer* timer : group.timers) {
				if constexpr (std::is_same_v<Timer, WideTimer>) {
					if (timer->paused) continue;
				}
				timer->time += step * timer->throttle * timer->speed * timer->direction;
				const float length = timer->end - timer->start;
				if (timer->time >= timer->end) {
					timer->time -= length;
					++timer->loops;
				}
				if (!timer->changed) {
					timer->changed = true;
					changed.push_back(timer);
				}
			}
		}
		for (Timer* timer : changed) timer->changed = false;
		benchmark::DoNotOptimize(changed.data());
		changed.clear();
	}
	state.SetItemsProcessed(state.iterations() * kGroups * kTimersPerGroup);
}

void BM_PlainTreeTimers(benchmark::State& state) {
	std::vector<std::unique_ptr<PlainTimer>> owned;
	std::vector<PlainGroup<PlainTimer>> groups(kGroups);
	for (int g = 0; g < kGroups; ++g) {
		for (int i = 0; i < kTimersPerGroup; ++i) {
			owned.push_back(std::make_unique<PlainTimer>());
			owned.back()->end = PlainTimerEnd(g, i);
			groups[g].timers.push_back(owned.back().get());
		}
	}
	StepPlainTree(state, groups);
}
BENCHMARK(BM_PlainTreeTimers)->Apply(FixedIterations);

void BM_PlainTreeWideTimers(benchmark::State& state) {
	std::vector<WideTimer> owned(kGroups * kTimersPerGroup);
	std::vector<PlainGroup<WideTimer>> groups(kGroups);
	for (int g = 0; g < kGroups; ++g) {
		for (int i = 0; i < kTimersPerGroup; ++i) {
			WideTimer& timer = owned[g * kTimersPerGroup + i];
			timer.end = PlainTimerEnd(g, i);
			groups[g].timers.push_back(&timer);
		}
	}
	StepPlainTree(state, groups);
}
BENCHMARK(BM_PlainTreeWideTimers)->Apply(FixedIterations);

} // namespace
