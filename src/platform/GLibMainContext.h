#ifndef PLATFORM_GLIB_MAIN_CONTEXT_H
#define PLATFORM_GLIB_MAIN_CONTEXT_H

#include <glib.h>

// Runs what is ready on GLib's default context without blocking, at most a
// bounded number of dispatches, so a source that keeps GLib busy cannot hold
// the game's frame.
inline void TurnGLibMainContext() {
	for (int turn = 0; turn < 64 && g_main_context_iteration(nullptr, FALSE); ++turn) {
	}
}

#endif
