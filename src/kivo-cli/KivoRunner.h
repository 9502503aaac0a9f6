#ifndef KIVO_RUNNER_H
#define KIVO_RUNNER_H

// `kivo [options] script.lua [args...]`: one engine context with every
// module built so far, the script run in it with the global arg table set
// as the lua interpreter sets it.
class KivoRunner {
public:
	// The process exit status: 0 when the script ran, 1 when it could not be
	// loaded or raised an error, 2 for a bad command line; a script that
	// calls os.exit ends the process with its own code.
	static int Main(int argc, char** argv);

private:
	static void PrintUsage(const char* program);
	static void SetArgTable(int argc, char** argv, int scriptIndex);
	static int RunScript(const char* fileName);
};

#endif
