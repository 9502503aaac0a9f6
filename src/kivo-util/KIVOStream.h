#ifndef KIVO_UTIL_STREAM_H
#define KIVO_UTIL_STREAM_H

// The script stream base lives in the core layer, so the simulation's vertex
// buffer can be a stream too; this name stays for code written against it.
#include "kivo-core/KIVOStream.h"

#endif
