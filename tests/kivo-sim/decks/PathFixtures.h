#ifndef PATH_FIXTURES_H
#define PATH_FIXTURES_H

#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVOGrid.h"

#include <string>
#include <vector>

// A grid of 1 x 1 cells as the script global of the name, its tiles drawn
// row by row from y = 0: '.' terrain 1, '#' empty (0), 'h' terrain 1
// hidden, 'f' terrain 1 flipped both ways, a digit that terrain.
inline KIVOGrid* AddTileGrid(const char* name, uint32_t shape, const std::vector<std::string>& rows) {
	KIVOGrid* grid = NewGlobalObject<KIVOGrid>(name);
	grid->SetShape(shape);
	grid->SetWidth(rows.empty() ? 0 : static_cast<int>(rows[0].size()));
	grid->SetHeight(static_cast<int>(rows.size()));
	grid->OnSizeChanged();
	for (size_t y = 0; y < rows.size(); ++y) {
		for (size_t x = 0; x < rows[y].size(); ++x) {
			const char c = rows[y][x];
			uint32_t tile = 1;
			if (c == '#') tile = 0;
			if (c == 'h') tile = 1 | KIVOGridSpace::TILE_HIDE;
			if (c == 'f') tile = 1 | KIVOGridSpace::TILE_XY_FLIP;
			if (c >= '0' && c <= '9') tile = static_cast<uint32_t>(c - '0');
			grid->SetTile(static_cast<int>(x), static_cast<int>(y), tile);
		}
	}
	return grid;
}

// Lua: route(finder) is the path as 1-based node ids joined by spaces;
// search(graph, start, target, setup) runs a new finder over the graph, set
// up by the function when one is given, without a budget, and returns what
// findPath returned and the route.
inline const char* PathScriptHelpers() {
	return "function route(f)\n"
		   "  local t = {}\n"
		   "  for i = 1, f:getPathSize() do t[#t + 1] = f:getPathEntry(i) end\n"
		   "  return table.concat(t, ' ')\n"
		   "end\n"
		   "function search(graph, start, target, setup)\n"
		   "  local f = KIVOPathFinder.new()\n"
		   "  f:setGraph(graph)\n"
		   "  if setup then setup(f) end\n"
		   "  f:init(start, target)\n"
		   "  local more = f:findPath()\n"
		   "  return more, route(f)\n"
		   "end\n";
}

#endif
