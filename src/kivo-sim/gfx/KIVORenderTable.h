#ifndef KIVO_RENDER_TABLE_H
#define KIVO_RENDER_TABLE_H

#include "kivo-core/KIVOLuaState.h"

class KIVOLuaObject;

// The walk over script-built arrays of things to render (a frame buffer's
// render table, the render manager's buffer table): depth first in index
// order, each table ending at its first value that is neither an object nor
// a table. Tables nest at most MAX_NESTING deep and a table already on the
// path is skipped where it recurs, so tables that hold themselves end.
class KIVORenderTable {
public:
	static constexpr int MAX_NESTING = 64;
	using Visitor = void (*)(KIVOLuaObject& object);

	// Visits every engine object of the table at the index; anything else
	// at the index walks nothing. Leaves the stack as it found it.
	static void Walk(KIVOLuaState& state, int index, Visitor visit);
};

#endif
