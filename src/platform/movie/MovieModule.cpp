/*
 * Hands the host a static table whose one entry creates a MoviePlayer the caller owns.
 */
#include "platform/movie/MoviePlayback.h"
#include "platform/movie/MoviePlayer.h"

namespace {

MoviePlayback* NewPlayer(bool unsynced) {
	return new MoviePlayer(unsynced);
}

} // namespace

extern "C" const MovieModule* KivoMovieModule() {
	static const MovieModule module = {NewPlayer};
	return &module;
}
