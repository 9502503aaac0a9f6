/*
 * Each function registers one of the game's types with Lua, nothing more.
 */
#include "game/AKUTarnwick.h"

#include "game/TarnwickGeometryGenerator.h"
#include "game/TarnwickInfo.h"

void AKUTarnwickGeometrySetupContext() {
	TarnwickGeometryGenerator::RegisterLuaType();
}

void AKUTarnwickInfoSetupContext() {
	TarnwickInfo::RegisterLuaType();
}
