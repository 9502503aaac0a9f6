#ifndef KIVO_RUNNER_H
#define KIVO_RUNNER_H

#include "kivo-app/KivoHostOptions.h"

#include <cstddef>

class KivoRun;
class KivoView;

// `kivo [options] script.lua [args...]`: one engine context with every
// module built so far, set up as a host sets it up, the script run in it
// with the global arg table set as the lua interpreter sets it, then a
// number of frames of the host's loop without a window.
// `kivo [options] <game-folder> [args...]`: the application host.
class KivoRunner {
public:
	// The process exit status: 0 when the script ran, 1 when it could not be
	// loaded, raised an error (in its main chunk, during its frames or in
	// onFinish) or its screenshot was not written, 2 for a bad command line;
	// a script that calls os.exit ends the process with its own code. A
	// signal that has to end the run itself ends the process as it does.
	static int Main(int argc, char** argv);

private:
	using Options = KivoHostOptions;
	using Touch = KivoHostOptions::Touch;

	// Reads an option's value into the options; for a flag (value null), sets it.
	using ReadFunction = bool (*)(const char* value, Options& options);
	// An option of the command line. The table of them, in the order --help
	// lists them, is the command line's one description: the parsing, --help
	// and the manual page (made from --help when the runner is built) come
	// from it.
	struct Option {
		enum Kind { FLAG, VALUE, HELP, VERSION, END };
		Kind kind;
		// the short name ("-h"), or null
		const char* shortName;
		const char* name;
		// what --help calls a value ("N"); null for the other kinds
		const char* valueName;
		// its text in --help, lines apart by '\n'
		const char* help;
		// the form of a value, for the message that refuses one
		const char* expected;
		// a value: false for a bad one; a flag: true
		ReadFunction read;
	};
	static const Option kOptionTable[];

	static void PrintUsage(const char* program);
	static void PrintOptions();
	// the option named `name` (either name), among those with a value or those without
	static const Option* FindOption(const char* name, bool valued);
	// the name of the option the table reads with `read`
	static const char* OptionName(ReadFunction read);
	// Reads an option's value (null when the command line ends before it);
	// false, with the reason printed, for a bad one.
	static bool ReadValue(const Option& option, const char* value, Options& options);
	static bool ReadTouch(const char* text, Options& options);
	static bool ParseTouch(const char* text, Touch& touch);
	// --key, --pointer, --button and --wheel
	template <KivoHostOptions::DesktopInput::Kind kind>
	static bool ReadDesktopInput(const char* text, Options& options);
	static bool ParseLocationFix(const char* text, Options& options);
	static bool ParseSize(const char* text, Options& options);
	// Says on standard error which input options name a frame the run does not reach.
	static void WarnInputsPastLastFrame(const Options& options);
	static int RunScriptFile(const Options& options, int argc, char** argv, int scriptIndex);
	// the script's Lua status; "-" reads it from standard input
	static int RunScript(const char* fileName);
	static int RunStandardInput();
	// true when the file starts as a zip archive does: a game packed whole, no script
	static bool IsZipArchive(const char* fileName);
	static bool StartsAsZipArchive(const unsigned char* bytes, size_t length);
	// says on standard error that the named input is an archive; LUA_ERRFILE
	static int RefuseZipArchive(const char* name);
	// the absolute folder of the script (standard input's: the working folder)
	static STLString ScriptFolder(const char* script);
	// Makes the view's headless GL context; false (with the reason on
	// standard error) when there is none.
	static bool StartGL(KivoView& view);
	static void RunFrames(const Options& options, KivoView& view, KivoRun& run);
};

#endif
