#include "kivo-cli/KivoRunner.h"

#include "kivo-core/AKUCore.h"
#include "kivo-util/AKUUtil.h"
#include "qx-util/QXFileTools.h"

#include <cstdio>
#include <cstring>

namespace {

const int kExitScriptFailed = 1;
const int kExitUsage = 2;

} // namespace

int KivoRunner::Main(int argc, char** argv) {
	const char* program = argc > 0 ? argv[0] : "kivo";
	int scriptIndex = 1;
	for (; scriptIndex < argc; ++scriptIndex) {
		const char* option = argv[scriptIndex];
		if (option[0] != '-' || option[1] == '\0') break;
		if (strcmp(option, "--") == 0) {
			++scriptIndex;
			break;
		}
		if (strcmp(option, "-h") == 0 || strcmp(option, "--help") == 0) {
			PrintUsage(program);
			return 0;
		}
		if (strcmp(option, "-v") == 0 || strcmp(option, "--version") == 0) {
			printf("kivo %s (%s)\n", KIVO_VERSION, LUA_RELEASE);
			return 0;
		}
		fprintf(stderr, "kivo: unrecognized option '%s'\nTry 'kivo --help' for more information.\n", option);
		return kExitUsage;
	}
	if (scriptIndex >= argc) {
		fprintf(stderr, "kivo: no script given\nTry 'kivo --help' for more information.\n");
		return kExitUsage;
	}

	AKUInitProcess();
	AKUNewContext();
	// the core's set-up runs with the context; later modules add theirs here
	AKUUtilSetupContext();
	SetArgTable(argc, argv, scriptIndex);
	const int status = RunScript(argv[scriptIndex]);
	AKUShutdownProcess();
	fflush(stdout);
	return status == 0 ? 0 : kExitScriptFailed;
}

void KivoRunner::PrintUsage(const char* program) {
	printf("usage: %s [options] script.lua [args...]\n"
		   "Runs script.lua in a new engine context. The global arg table holds the\n"
		   "script name at 0, the arguments after it at 1, 2, ... and this program\n"
		   "and its options at negative indices. The script's ... is empty.\n"
		   "\n"
		   "Options:\n"
		   "  -h, --help     print this help and exit\n"
		   "  -v, --version  print the version and exit\n"
		   "  --             stop handling options\n"
		   "\n"
		   "Exit status: 0 when the script ran, 1 when it could not be loaded or\n"
		   "raised an error, 2 for a bad command line, or the code the script\n"
		   "passes to os.exit.\n",
		program);
}

void KivoRunner::SetArgTable(int argc, char** argv, int scriptIndex) {
	lua_State* L = AKUCurrentLuaState();
	lua_createtable(L, argc - scriptIndex - 1, scriptIndex + 1);
	for (int i = 0; i < argc; ++i) {
		lua_pushstring(L, argv[i]);
		lua_rawseti(L, -2, i - scriptIndex);
	}
	lua_setglobal(L, "arg");
}

int KivoRunner::RunScript(const char* fileName) {
	// the host API keeps a missing script silent; a command line should not
	if (!QXFileTools::CheckFileExists(fileName)) {
		fprintf(stderr, "kivo: cannot open %s\n", fileName);
		return LUA_ERRFILE;
	}
	return AKURunFile(fileName);
}
