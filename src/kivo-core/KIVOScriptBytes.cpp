/*
 * Forwards byte reads to one shared hook, answering NONE without a hook or a callable reader.
 */
#include "kivo-core/KIVOScriptBytes.h"

namespace {

KIVOScriptBytes::Hook sHook = nullptr;

} // namespace

uint32_t KIVOScriptBytes::Read(KIVOLuaState& state, int index, uint32_t kinds, const Reader& read) {
	if (!sHook || !read) return NONE;
	return sHook(state, index, kinds, read);
}

void KIVOScriptBytes::SetReadHook(Hook hook) {
	sHook = hook;
}
