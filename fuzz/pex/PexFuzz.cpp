// Particle description files (.pex, XML) read by the description plugin, as
// a script loads one; the plugin then starts and draws particles with as
// many registers as it says it uses, inside guard values that must stay.
#include "FuzzCheck.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/particles/KIVOParticlePexPlugin.h"
#include "kivo-sim/sim/AKUSim.h"

#include <lua.hpp>

#include <vector>

namespace {

constexpr float kGuard = -12345.0f;

int RunPlugin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* plugin = state.GetLuaObject<KIVOParticlePexPlugin>(1, false);
	if (!plugin) return 0;
	const int32_t size = plugin->GetSize();
	if (size < 0 || size > 256) FuzzDisagree("the registers the plugin uses", std::to_string(size), "0 to 256");
	std::vector<float> storage(4 + static_cast<size_t>(size) + 2, 0.0f);
	storage.front() = kGuard;
	storage.back() = kGuard;
	float* particle = storage.data() + 1;
	plugin->InitParticle(particle, particle + 4);
	for (const float t : {0.0f, 0.5f, 1.0f}) {
		AKUParticleSprite sprite{particle[0], particle[1], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1};
		plugin->RenderParticle(particle, particle + 4, sprite, t, t + 0.25f, 2.0f);
	}
	if (storage.front() != kGuard || storage.back() != kGuard) {
		FuzzDisagree("the registers the plugin writes", "a write outside its registers",
			"none past " + std::to_string(size));
	}
	return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext([] {
		AKUSimSetupContext();
		lua_register(KIVOLuaRuntime::Get()->MainState(), "fuzzRunPlugin", RunPlugin);
	});
	FuzzHostFile file(data, size);
	FuzzRunLua(
		"local path = ...\n"
		"local p = KIVOParticlePexPlugin.load(path)\n"
		"if not p then return end\n"
		"p:getBlendMode() p:getDuration() p:getEmission() p:getFrequency() p:getLifespan()\n"
		"p:getMaxParticles() p:getRect() p:getTextureName() p:getSize()\n"
		"fuzzRunPlugin(p)\n",
		FuzzPushPath, &file);
	return 0;
}
