#ifndef PLATFORM_MOVIE_H
#define PLATFORM_MOVIE_H

#include "platform/modules/PlatformModule.h"
#include "platform/movie/MoviePlayback.h"

// The movie module's table (see MoviePlayback.h), loaded by the first call;
// null when the module cannot be loaded, said once on standard error.
inline const MovieModule* PlatformMovie() {
	return LoadPlatformModule("movie", "KivoMovieModule", KivoMovieModule);
}

#endif
