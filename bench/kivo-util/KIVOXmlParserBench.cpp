// An XML document of about 23 MB into Lua tables by the parser scripts
// call, against TinyXML parsing the same bytes into its own tree (no
// tables), in the same binary, so one run gives the ratio.

#include "UtilBenchState.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-util/KIVOXmlParser.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tinyxml.h>

#include <cstdlib>
#include <string>

namespace {

// A level file as tools write them: objects with attributes, properties,
// point lists and text, some names repeated among siblings and some not.
const std::string& Document() {
	static const std::string text = [] {
		std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.2\" width=\"512\" height=\"512\">\n";
		for (int layer = 0; xml.size() < 23u * 1000u * 1000u; ++layer) {
			xml += " <layer name=\"layer" + std::to_string(layer) + "\" visible=\"1\">\n";
			for (int i = 0; i < 200; ++i) {
				const std::string n = std::to_string(layer * 200 + i);
				xml += "  <object id=\"" + n + "\" name=\"thing" + n + "\" x=\"" + std::to_string(i * 16) + "\" y=\"" +
					std::to_string(layer * 8) + "\" rotation=\"0\">\n";
				xml += "   <properties>\n";
				xml += "    <property name=\"kind\" value=\"crate\"/>\n";
				xml += "    <property name=\"health\" value=\"" + std::to_string(i % 7 * 10) + "\"/>\n";
				xml += "    <property name=\"loot\" value=\"coin\"/>\n";
				xml += "   </properties>\n";
				xml += "   <polygon points=\"0,0 16,0 16,16 0,16\"/>\n";
				xml += "   <label>Crate number " + n + "</label>\n";
				xml += "  </object>\n";
			}
			xml += " </layer>\n";
		}
		return xml + "</map>\n";
	}();
	return text;
}

void BM_XmlIntoLuaTables(benchmark::State& state) {
	lua_State* L = UtilBenchState();
	const std::string& text = Document();
	KIVOLuaState luaState(L);
	for (auto _ : state) {
		const int top = lua_gettop(L);
		KIVOLuaProtectedStep step(L);
		KIVOXmlParser::PushDocument(step, luaState, text.c_str());
		if (step.Return() != 1 || !lua_istable(L, -1)) abort();
		lua_settop(L, top);
		// the tables' collection is part of the cost of making them
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// the parse runs on a thread of its own: its time counts too
BENCHMARK(BM_XmlIntoLuaTables)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Apply(FixedIterationsShare<23>);

void BM_XmlIntoTinyXml(benchmark::State& state) {
	const std::string& text = Document();
	for (auto _ : state) {
		TiXmlDocument document;
		document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
		if (document.Error() || !document.RootElement()) abort();
		benchmark::DoNotOptimize(document.RootElement()->FirstChild());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlIntoTinyXml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Apply(FixedIterationsShare<23>);

} // namespace
