#ifndef KIVO_SIGNATURE_PROBE_H
#define KIVO_SIGNATURE_PROBE_H

struct lua_State;

// `require "kivo.signatures"` in a script the runner runs (tools, tests):
// `record(f, ...)` calls f(...) in a protected call and gives the signature
// its first signature check checked, the positions before that check's
// first one as "." (nil when f checked nothing). The reference tool learns
// each binding's checked arguments from it.
class KivoSignatureProbe {
public:
	static void Preload(lua_State* L);

private:
	static int _open(lua_State* L);
	static int _record(lua_State* L);
};

#endif
