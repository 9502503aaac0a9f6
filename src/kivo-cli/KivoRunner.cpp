/*
 * Turns a command line into one run of a Lua script or a game folder. Main reads the options
 * through kOptionTable, whose entries join the help text, the wording of the error and the
 * function that reads the value into Options. A folder is handed to KivoAppDelegate; a script file
 * or standard input goes to RunScriptFile, which sets up a view and the engine, runs the script,
 * then its frames, then the ending. The script's Lua status steers the rest: frames follow only
 * when it is zero, while the ending runs in either case.
 */
#include "kivo-cli/KivoRunner.h"

#include "kivo-app/KivoAppDelegate.h"
#include "kivo-app/KivoEnding.h"
#include "kivo-app/KivoRun.h"
#include "kivo-app/KivoSignals.h"
#include "kivo-app/KivoView.h"

#include "kivo-cli/KivoSignatureProbe.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "platform/url/PlatformMainQueue.h"
#include "qx-util/streams/STLString.h"
#include "qx-vfs/qx_functions.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

const int kExitScriptFailed = 1;
const int kExitUsage = 2;

// the least --step: a bound the message can state exactly, above the
// doubles too small for full precision
const double kMinStep = 1e-300;

// the screen of the phone the engine was first made for
const int kScreenWidth = 320;
const int kScreenHeight = 480;

// whole digits only, within 32 bits
bool ParseCount(const char* text, uint32_t& value) {
	// strtoull by itself takes leading blanks and a sign, and would even turn
	// "-18446744073709551615" into 1, so the first character has to be a digit.
	if (!text || *text < '0' || *text > '9') return false;
	char* end = nullptr;
	// strtoull sets errno on overflow but never clears it, so an older error would refuse a good
	// number.
	errno = 0;
	const unsigned long long parsed = strtoull(text, &end, 10);
	// A character left at end refuses "12x", and the bound refuses 4294967296, which the cast
	// below would cut to 0.
	if (errno || *end || parsed > 0xFFFFFFFFull) return false;
	value = static_cast<uint32_t>(parsed);
	return true;
}

// a finite number, up to the end or to a separator; one too small for a
// double's full precision is its nearest double (strtod flags it)
bool ParseNumber(const char* text, char separator, double& value, const char** rest) {
	// strtod skips leading blanks, so they are refused here.
	if (!text || !*text || isspace(static_cast<unsigned char>(*text))) return false;
	char* end = nullptr;
	errno = 0;
	value = strtod(text, &end);
	// ERANGE stands for both ends of the range, and the size of the result tells them apart:
	// 1e-310 is taken, 1e999 comes back as infinity and is refused.
	const bool underflow = errno == ERANGE && std::fabs(value) <= DBL_MIN;
	if (end == text || (errno && !underflow) || !std::isfinite(value) || *end != separator) return false;
	*rest = end;
	// The finite test above also refuses "inf" and "nan", which strtod reads without an error.
	// With '\0' as the separator the number has to fill the whole text.
	return true;
}

// Moves text past the number and its separator, so calls can be chained over "48.5:2.25:35". With
// '\0' it stops on the terminator instead of stepping beyond it. On failure text stays where it
// was.
bool ParseField(const char*& text, char separator, double& value) {
	const char* rest = nullptr;
	if (!ParseNumber(text, separator, value, &rest)) return false;
	text = separator ? rest + 1 : rest;
	return true;
}

// exactly `count` fields between colons
bool SplitFields(const char* text, size_t count, std::vector<STLString>& fields) {
	// Empty fields count: "5::1" gives three fields with an empty one in the middle, which the
	// number parsers then refuse.
	fields.clear();
	for (;;) {
		const char* colon = strchr(text, ':');
		fields.push_back(colon ? STLString(text, colon - text) : STLString(text));
		if (!colon) break;
		text = colon + 1;
	}
	return fields.size() == count;
}

// Updates are counted from 1, so a frame of 0 would never come up and is refused.
bool ParseFrame(const STLString& text, uint32_t& frame) {
	return ParseCount(text.c_str(), frame) && frame > 0;
}

bool ParseDown(const STLString& text, bool& down) {
	if (text != "0" && text != "1") return false;
	down = text == "1";
	return true;
}

// a whole number within 32 bits, signed
bool ParseInteger(const STLString& text, int32_t& value) {
	// Only a minus sign may come before the digits: "-5" passes, while "+5" and " 5" are refused
	// although strtoll would take them.
	const char* digits = text.c_str() + (text[0] == '-' ? 1 : 0);
	if (*digits < '0' || *digits > '9') return false;
	char* end = nullptr;
	errno = 0;
	const long long parsed = strtoll(text.c_str(), &end, 10);
	if (errno || *end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
	value = static_cast<int32_t>(parsed);
	return true;
}

} // namespace

// In the order --help lists them.
const KivoRunner::Option KivoRunner::kOptionTable[] = {
	{Option::VALUE, nullptr, "--frames", "N",
		"run N simulation updates after the script (default 0;\n"
		"a game runs until it is quit)",
		"a whole number of frames from 0 to 4294967295",
		[](const char* value, Options& options) { return ParseCount(value, options.frames); }},
	{Option::VALUE, nullptr, "--step", "S",
		"freeze the clock and move it exactly S seconds\n"
		"before each update (default: the real clock runs);\n"
		"with the same input, stepped runs repeat exactly (see --seed)",
		"a number of seconds from 1e-300 to 3.4e38",
		[](const char* value, Options& options) {
			// Zero and negative steps fall below kMinStep and are refused with the too small ones;
			// 1e-301 parses but is refused here.
			const char* rest = nullptr;
			// within a float's range, the clock stays finite for every frame a run can ask for
			return ParseNumber(value, '\0', options.step, &rest) && options.step >= kMinStep && options.step <= FLT_MAX;
		}},
	{Option::VALUE, nullptr, "--seed", "N",
		"start every random source from N: the C library's\n"
		"(rand, which particles and Lua's math.random draw\n"
		"from) and KIVOMath's; a --step run without --seed\n"
		"takes seed 0; other runs start from the clock",
		"a whole number from 0 to 4294967295",
		[](const char* value, Options& options) {
			// The flag records that a seed was given, as the value 0 is itself a valid seed.
			options.seeded = ParseCount(value, options.seed);
			return options.seeded;
		}},
	{Option::VALUE, nullptr, "--touch", "FRAME:ID:X:Y:DOWN",
		"queue a touch (DOWN 1 or 0) on the touch sensor right\n"
		"before update FRAME (counted from 1); may be repeated",
		"FRAME:ID:X:Y:DOWN, FRAME from 1, X and Y from -3.4e38 to 3.4e38, DOWN 1 or 0", &ReadTouch},
	{Option::VALUE, nullptr, "--key", "FRAME:KEY:DOWN",
		"queue a key going down (DOWN 1) or up (0) on the\n"
		"keyboard sensor right before update FRAME; KEY is its\n"
		"code: a character's (97 for a, 32 for space), 256\n"
		"shift, 257 control, 258 alt, else 256 plus the key's\n"
		"USB usage id (the arrows: right 335, left 336, down\n"
		"337, up 338); may be repeated",
		"FRAME:KEY:DOWN, FRAME from 1, KEY a key code from 0 to 511, DOWN 1 or 0",
		&ReadDesktopInput<Options::DesktopInput::KEY>},
	{Option::VALUE, nullptr, "--pointer", "FRAME:X:Y",
		"move the pointer sensor to X, Y (whole window pixels,\n"
		"as touches have them) right before update FRAME;\n"
		"may be repeated",
		"FRAME:X:Y, FRAME from 1, X and Y whole numbers", &ReadDesktopInput<Options::DesktopInput::POINTER>},
	{Option::VALUE, nullptr, "--button", "FRAME:BUTTON:DOWN",
		"press (DOWN 1) or release (0) the mouse button sensor\n"
		"mouseLeft, mouseMiddle or mouseRight (BUTTON left,\n"
		"middle or right) right before update FRAME; it does\n"
		"not touch (--touch does); may be repeated",
		"FRAME:BUTTON:DOWN, FRAME from 1, BUTTON left, middle or right, DOWN 1 or 0",
		&ReadDesktopInput<Options::DesktopInput::BUTTON>},
	{Option::VALUE, nullptr, "--wheel", "FRAME:DELTA",
		"turn the wheel sensor by DELTA (positive away from the\n"
		"user) right before update FRAME; may be repeated",
		"FRAME:DELTA, FRAME from 1, DELTA a number from -3.4e38 to 3.4e38",
		&ReadDesktopInput<Options::DesktopInput::WHEEL>},
	{Option::FLAG, nullptr, "--no-gl", nullptr, "make no GL context and render nothing, even with --frames", nullptr,
		[](const char*, Options& options) { options.gl = false; return true; }},
	{Option::VALUE, nullptr, "--screenshot", "FILE",
		"write the screen as a PNG after the last frame, before\n"
		"onFinish; fails (status 1) when no frame was rendered",
		"a file name",
		[](const char* value, Options& options) {
			// An empty name is refused because an empty screenshot field means that none was asked
			// for.
			if (*value != '\0') options.screenshot = value;
			return *value != '\0';
		}},
	{Option::FLAG, nullptr, "--platform-url", nullptr,
		"also offer the platform URL back end (KIVOHttpTaskNSURL),\n"
		"whose transfers report between frames; without it\n"
		"scripts have the curl back end alone (games always have it)",
		nullptr, [](const char*, Options& options) { options.platformUrl = true; return true; }},
	{Option::VALUE, nullptr, "--size", "WxH",
		"a game's window in points (default 960x640); scripts\n"
		"keep a 320x480 screen",
		"WIDTHxHEIGHT, each from 1 to 16384", &ParseSize},
	{Option::FLAG, nullptr, "--headless", nullptr, "run a game without a window, even on a display", nullptr,
		[](const char*, Options& options) { options.headless = true; return true; }},
	{Option::VALUE, nullptr, "--open-url", "URL",
		"hand the game URL as the one it was opened with, after\n"
		"its main.lua (APP_OPENED_FROM_URL)",
		"a URL",
		[](const char* value, Options& options) {
			if (*value != '\0') options.openUrl = value;
			return *value != '\0';
		}},
	{Option::FLAG, nullptr, "--location", nullptr,
		"feed the location sensor from the location service\n"
		"(GeoClue2); without it nothing asks where the machine is",
		nullptr, [](const char*, Options& options) { options.location = true; return true; }},
	{Option::VALUE, nullptr, "--location-fix", "FRAME:LAT:LON:ALT:ACC",
		"feed the location sensor a fix (degrees, metres) right\n"
		"before update FRAME (counted from 1); may be repeated",
		"FRAME:LAT:LON:ALT:ACC, FRAME from 1, LAT -90 to 90, LON -180 to 180, ACC 0 or more", &ParseLocationFix},
	{Option::HELP, "-h", "--help", nullptr, "print this help and exit", nullptr, nullptr},
	{Option::VERSION, "-v", "--version", nullptr, "print the version and exit", nullptr, nullptr},
	{Option::END, nullptr, "--", nullptr, "stop handling options", nullptr, nullptr},
};

// Options stop at the first argument that does not begin with a dash, at a lone "-" or after "--";
// what follows the script's name is left for the script. They are handled from left to right, so
// --help prints only if no bad option came before it, and a later --frames replaces an earlier one
// while --touch and the other inputs add up.
int KivoRunner::Main(int argc, char** argv) {
	const char* program = argc > 0 ? argv[0] : "kivo";
	Options options;
	int scriptIndex = 1;
	for (; scriptIndex < argc; ++scriptIndex) {
		const char* argument = argv[scriptIndex];
		// A lone "-" names standard input as the script, so it ends the options as a file name
		// does.
		if (argument[0] != '-' || argument[1] == '\0') break;
		// The whole argument is compared, so "--no-gl=1" is not found here; the valued lookup
		// below does not know "--no-gl" either, and it ends as unrecognized.
		if (const Option* option = FindOption(argument, false)) {
			if (option->kind == Option::END) {
				++scriptIndex;
				break;
			}
			if (option->kind == Option::HELP) {
				PrintUsage(program);
				return 0;
			}
			if (option->kind == Option::VERSION) {
				printf("kivo %s (%s)\n", KIVO_VERSION, LUA_RELEASE);
				return 0;
			}
			// The help, version and end entries have no read function, so they must be dealt with
			// before this call.
			option->read(nullptr, options);
			continue;
		}
		// --name=value or --name value
		const char* equals = strncmp(argument, "--", 2) == 0 ? strchr(argument, '=') : nullptr;
		// The split is at the first equals sign, so a value may hold more of them:
		// "--open-url=app:x?a=b" passes on "app:x?a=b".
		const STLString name = equals ? STLString(argument, equals - argument) : STLString(argument);
		if (const Option* option = FindOption(name.c_str(), true)) {
			const char* value = equals ? equals + 1 : nullptr;
			// The next argument is taken whatever it looks like, so "--step -1" reads -1 and
			// refuses it by its range. When nothing follows, value stays null and ReadValue
			// reports it. An empty "--frames=" does not reach for the next argument.
			if (!value && scriptIndex + 1 < argc) value = argv[++scriptIndex];
			if (!ReadValue(*option, value, options)) return kExitUsage;
			continue;
		}
		fprintf(stderr, "kivo: unrecognized option '%s'\nTry 'kivo --help' for more information.\n",
			STLString::printable(name.c_str()).c_str());
		return kExitUsage;
	}
	// Also reached when "--" is the last argument.
	if (scriptIndex >= argc) {
		fprintf(stderr, "kivo: no script given\nTry 'kivo --help' for more information.\n");
		return kExitUsage;
	}

	// a folder named on the command line is the host's, in any form ("." and ".." too)
	struct stat target;
	// stat follows links, so a link to a folder runs as a game. A name it cannot find goes on as a
	// script, where RunScript reports the reason.
	if (stat(argv[scriptIndex], &target) == 0 && S_ISDIR(target.st_mode)) {
		// a game without --frames runs until it quits: every frame comes
		if (options.frames > 0) WarnInputsPastLastFrame(options);
		return KivoAppDelegate::Main(options, argv[scriptIndex], argc, argv, scriptIndex);
	}
	// Without --frames a script runs no updates, so each queued input is reported as dropped.
	WarnInputsPastLastFrame(options);
	return RunScriptFile(options, argc, argv, scriptIndex);
}

// Runs a script from start to exit status. The view is declared before the run, so it is destroyed
// after it.
int KivoRunner::RunScriptFile(const Options& options, int argc, char** argv, int scriptIndex) {
	KivoRun::BeginProcess(options, nullptr);
	// its GL context outlives the engine context, whose teardown still deletes GL objects
	KivoView view;
	// The view goes without a context when there are no frames to draw, when --no-gl was given or
	// when the context could not be made; the script runs in each case.
	if (!(options.frames > 0 && options.gl && StartGL(view))) view.InitWithoutContext(kScreenWidth, kScreenHeight);
	// the platform services as a headless game has them, the script's folder its resource folder
	AKUIosApplication application;
	application.resourceDirectory = ScriptFolder(argv[scriptIndex]);
	application.platformUrl = options.platformUrl;
	KivoRun run(options);
	run.Start(view, application, argc, argv, scriptIndex);
	KivoSignatureProbe::Preload(AKUCurrentLuaState());
	const int status = RunScript(argv[scriptIndex]);
	// A script that failed to load or raised an error gets no frames, but the ending below still
	// runs.
	if (status == 0) RunFrames(options, view, run);
	KivoEnding::Steps steps;
	// The step is left unset when no screenshot was asked for. The lambda holds run by reference,
	// so steps must not outlive it.
	if (!options.screenshot.empty()) steps.screenshot = [&run] { return run.WriteScreenshot(); };
	steps.luaPart = status == 0;
	steps.frameErrorsFail = true;
	const bool ended = KivoEnding::Run(steps);
	// Lua's own status codes, such as LUA_ERRFILE, do not reach the shell: a failed script and a
	// failed ending both exit with 1.
	return status == 0 && ended ? 0 : kExitScriptFailed;
}

// The texts here are printf formats, so a percent sign added to them must be doubled. They
// describe signals and exit codes that other code carries out, so a change there has to be made
// here too.
void KivoRunner::PrintUsage(const char* program) {
	printf("usage: %s [options] script.lua [args...]\n"
		   "   or: %s [options] <game-folder> [args...]\n"
		   "Runs script.lua (- reads it from standard input) in a new engine\n"
		   "context. The global arg table holds the script name at 0, the\n"
		   "arguments after it at 1, 2, ... and this program and its options at\n"
		   "negative indices. The script's ... is empty.\n"
		   "After the script, the simulation is updated for the frames asked for,\n"
		   "each followed by a render into a headless OpenGL ES context (made\n"
		   "before the script runs; no display or GPU needed), then the script's\n"
		   "global onFinish() is called when it defined one.\n"
		   "\n"
		   "Given a folder, runs the game in it: the folder becomes the working\n"
		   "directory, its info.json (if any) describes the application and its\n"
		   "main.lua runs in a window (headless without DISPLAY or WAYLAND_DISPLAY,\n"
		   "or with --headless) until the game is quit or has run --frames frames;\n"
		   "in a window the keyboard and the mouse's motion, buttons and wheel\n"
		   "reach the device's keyboard, pointer, mouseLeft, mouseMiddle,\n"
		   "mouseRight and wheel sensors, and the left button touches too;\n"
		   "then the screenshot is written, the session ends (SESSION_END) and\n"
		   "onFinish() is called. SIGINT, SIGTERM and SIGHUP end either run in\n"
		   "order between two frames; Lua code that does not come back within half\n"
		   "a second, or a second signal, is stopped with an error, and code\n"
		   "blocked in C is ended half a second later as the signal ends the\n"
		   "process. A second signal not taken within half a second ends the\n"
		   "process likewise, after a last try at a game's session end that later\n"
		   "signals leave alone. Once the run ends (its screenshot, session end and\n"
		   "onFinish, or os.exit), a signal stops no Lua code: it ends the process\n"
		   "only when that ending and the teardown have not ended within two and a\n"
		   "half seconds. A Ctrl+C while os.execute runs a command stops the run\n"
		   "when the command dies of it, or /bin/sh between does (dash, Debian's\n"
		   "/bin/sh, does even when the command catches SIGINT; bash does not).\n"
		   "A signal sent to the run alone reaches the commands os.execute and\n"
		   "io.popen run too, and a read of a pipe that waits ends at it, failed.\n"
		   "\n"
		   "Options (those with a value take it as --name VALUE or --name=VALUE):\n",
		program, program);
	PrintOptions();
	printf("\n"
		   "Exit status of a script: 0 when it ran, 1 when it could not be loaded,\n"
		   "raised an error (in its main chunk, in a frame's coroutine or callback,\n"
		   "or in onFinish; frames go on after one) or its screenshot failed, 2 for\n"
		   "a bad command line, or the code the script passes to os.exit.\n"
		   "Of a game folder: 0 when it was quit or ran its frames (errors in its\n"
		   "frames are reported and the game goes on), 1 when main.lua is missing\n"
		   "or fails, there is no window or GL context, or the screenshot or\n"
		   "onFinish fails, 2 for a bad command line, or the os.exit code.\n"
		   "A run SIGINT, SIGTERM or SIGHUP ends in order exits as above (Lua code\n"
		   "the signal stopped raised an error); one the signal itself has to end\n"
		   "(code blocked in C, a second signal, an ending past its time) dies of\n"
		   "it, which a shell reports as 130 (SIGINT), 143 (SIGTERM) or 129 (SIGHUP).\n");
}

// Prints each entry as a head and a help text split at its newlines. A head of up to 13 characters
// shares the first line, which keeps two blanks before the text.
void KivoRunner::PrintOptions() {
	// the texts start in one column; a longer head stands on a line of its own
	const int textColumn = 15;
	for (const Option& option : kOptionTable) {
		STLString head = option.shortName ? STLString(option.shortName) + ", " + option.name : STLString(option.name);
		if (option.valueName) head = head + " " + option.valueName;
		// "-v, --version" has 13 characters and just fits; "--platform-url" has 14 and gets its
		// own line.
		const bool ownLine = static_cast<int>(head.size()) > textColumn - 2;
		printf("  %-*s", ownLine ? 0 : textColumn, head.c_str());
		// An empty string printed with a width of 15 gives the blanks that bring the text to its
		// column.
		if (ownLine) printf("\n  %*s", textColumn, "");
		for (const char* line = option.help; *line;) {
			const char* lineEnd = strchr(line, '\n');
			const int length = static_cast<int>(lineEnd ? lineEnd - line : strlen(line));
			printf("%.*s\n", length, line);
			if (!lineEnd) break;
			line = lineEnd + 1;
			printf("  %*s", textColumn, "");
		}
	}
}

// The valued flag splits the table in two: Main asks first for options without a value, using the
// whole argument, then for those with one, using the part before the equals sign. Help, version
// and "--" belong to the first group.
const KivoRunner::Option* KivoRunner::FindOption(const char* name, bool valued) {
	for (const Option& option : kOptionTable) {
		if ((option.kind == Option::VALUE) != valued) continue;
		if (strcmp(name, option.name) == 0 || (option.shortName && strcmp(name, option.shortName) == 0)) return &option;
	}
	return nullptr;
}

// Finds the name by the address of the read function, so warnings follow the table when an option
// is renamed. It needs a named function that stands in one entry only; otherwise the first match
// wins, or the result is empty.
const char* KivoRunner::OptionName(ReadFunction read) {
	for (const Option& option : kOptionTable) {
		if (option.read == read) return option.name;
	}
	return "";
}

// The touch is queued only once the whole text has parsed; a failed parse may leave the local one
// half filled.
bool KivoRunner::ReadTouch(const char* text, Options& options) {
	Touch touch;
	if (!ParseTouch(text, touch)) return false;
	options.touches.push_back(touch);
	return true;
}

// One instance per kind of input, so each option has a read function of its own that OptionName
// can tell apart. The kind settles how many fields are needed and what they mean.
template <KivoHostOptions::DesktopInput::Kind kind>
bool KivoRunner::ReadDesktopInput(const char* text, Options& options) {
	using Input = Options::DesktopInput;
	// Zeroed, so the members a kind does not use hold zero: a wheel input has no code or position.
	Input input = {};
	input.kind = kind;
	std::vector<STLString> fields;
	switch (kind) {
	case Input::KEY:
		// "12:97:1" is key 97 going down before update 12. The count of fields is tested first, as
		// the other tests index into them.
		if (!SplitFields(text, 3, fields) || !ParseCount(fields[1].c_str(), input.code) ||
			input.code >= KIVOKeyboardSensor::MAX_KEYS || !ParseDown(fields[2], input.down)) {
			return false;
		}
		break;
	case Input::POINTER:
		if (!SplitFields(text, 3, fields) || !ParseInteger(fields[1], input.x) || !ParseInteger(fields[2], input.y)) {
			return false;
		}
		break;
	case Input::BUTTON: {
		// "4:left:0" releases the left button before update 4. The names are matched exactly, so
		// "Left" is refused.
		if (!SplitFields(text, 3, fields) || !ParseDown(fields[2], input.down)) return false;
		const STLString& button = fields[1];
		if (button == "left") {
			input.code = KivoView::MOUSE_LEFT;
		} else if (button == "middle") {
			input.code = KivoView::MOUSE_MIDDLE;
		} else if (button == "right") {
			input.code = KivoView::MOUSE_RIGHT;
		} else {
			return false;
		}
		break;
	}
	case Input::WHEEL: {
		const char* rest = nullptr;
		double delta = 0.0;
		if (!SplitFields(text, 2, fields) || !ParseNumber(fields[1].c_str(), '\0', delta, &rest) ||
			std::fabs(delta) > FLT_MAX) {
			return false;
		}
		// The bound above keeps this cast defined, as a double beyond a float's range may not be
		// converted.
		input.delta = static_cast<float>(delta);
		break;
	}
	}
	// The frame is the first field of each kind, so it is checked once here; the input is queued
	// only after this last test.
	if (!ParseFrame(fields[0], input.frame)) return false;
	options.desktopInputs.push_back(input);
	return true;
}

// An input for the last frame still counts, since it is queued before that update: with --frames
// 10, frame 10 passes and frame 11 is reported. This only warns; the options are left as they are.
void KivoRunner::WarnInputsPastLastFrame(const Options& options) {
	const auto warn = [&options](const char* option, uint32_t frame) {
		if (frame <= options.frames) return;
		fprintf(stderr, "kivo: %s for frame %u is dropped: the run ends after frame %u\n", option,
			static_cast<unsigned>(frame), static_cast<unsigned>(options.frames));
	};
	using Input = Options::DesktopInput;
	for (const Touch& touch : options.touches) warn(OptionName(&ReadTouch), touch.frame);
	// Indexed by input.kind below, so the order must follow the values of the Kind enum; a new
	// kind needs an entry here.
	static const ReadFunction kDesktopReads[] = {&ReadDesktopInput<Input::KEY>, &ReadDesktopInput<Input::POINTER>,
		&ReadDesktopInput<Input::BUTTON>, &ReadDesktopInput<Input::WHEEL>};
	for (const Input& input : options.desktopInputs) warn(OptionName(kDesktopReads[input.kind]), input.frame);
	for (const Options::LocationFixOption& fix : options.locationFixes) warn(OptionName(&ParseLocationFix), fix.frame);
}

// A null value means the option was the last argument, while an empty one goes to the reader. On
// false Main exits with the usage status.
bool KivoRunner::ReadValue(const Option& option, const char* value, Options& options) {
	if (!value) {
		fprintf(stderr, "kivo: option '%s' needs a value\nTry 'kivo --help' for more information.\n", option.name);
		return false;
	}
	if (option.read(value, options)) return true;
	// The table's wording completes the sentence: "--step 0" gives "needs a number of seconds from
	// 1e-300 to 3.4e38, not '0'".
	fprintf(stderr, "kivo: option '%s' needs %s, not '%s'\nTry 'kivo --help' for more information.\n", option.name,
		option.expected, STLString::printable(value).c_str());
	return false;
}

// Splits at the first x, so "960x640" gives 960 and 640, while "960x640x2" fails because "640x2"
// is no count. The range check also makes both values fit an int.
bool KivoRunner::ParseSize(const char* text, Options& options) {
	const char* separator = strchr(text, 'x');
	if (!separator) return false;
	const STLString width(text, separator - text);
	uint32_t wide = 0;
	uint32_t high = 0;
	if (!ParseCount(width.c_str(), wide) || !ParseCount(separator + 1, high)) return false;
	if (wide < 1 || high < 1 || wide > 16384 || high > 16384) return false;
	options.width = static_cast<int>(wide);
	options.height = static_cast<int>(high);
	return true;
}

// "3:48.5:2.25:35:10" is a fix before update 3 at latitude 48.5, longitude 2.25, altitude 35 and
// accuracy 10.
bool KivoRunner::ParseLocationFix(const char* text, Options& options) {
	const char* colon = strchr(text, ':');
	if (!colon) return false;
	const STLString frame(text, colon - text);
	Options::LocationFixOption fix;
	if (!ParseCount(frame.c_str(), fix.frame) || fix.frame == 0) return false;
	const char* rest = colon + 1;
	// Each call leaves rest at the next field, so the order of the calls is the order of the
	// fields. The last one asks for the end of the text, which refuses a sixth field.
	if (!ParseField(rest, ':', fix.latitude) || !ParseField(rest, ':', fix.longitude) ||
		!ParseField(rest, ':', fix.altitude) || !ParseField(rest, '\0', fix.accuracy)) {
		return false;
	}
	// The altitude has no bounds of its own; ParseNumber has already made sure that it is finite.
	if (fix.latitude < -90.0 || fix.latitude > 90.0 || fix.longitude < -180.0 || fix.longitude > 180.0 ||
		fix.accuracy < 0.0) {
		return false;
	}
	options.locationFixes.push_back(fix);
	return true;
}

// "2:0:100:50.5:1" is touch 0 going down at 100, 50.5 before update 2. The frame and the id are
// cut out between colons as whole numbers, and the two coordinates are then read in place.
bool KivoRunner::ParseTouch(const char* text, Touch& touch) {
	const char* first = strchr(text, ':');
	const char* second = first ? strchr(first + 1, ':') : nullptr;
	if (!first || !second) return false;
	const STLString frame(text, first - text);
	const STLString id(first + 1, second - first - 1);
	if (!ParseCount(frame.c_str(), touch.frame) || touch.frame == 0 || !ParseCount(id.c_str(), touch.id)) return false;
	const char* rest = second + 1;
	double x = 0.0;
	double y = 0.0;
	// Both coordinates must be followed by a colon, so rest ends up on the DOWN field.
	if (!ParseField(rest, ':', x) || !ParseField(rest, ':', y)) return false;
	// Checked while still doubles, because the casts to float below need values within a float's
	// range.
	if (std::fabs(x) > FLT_MAX || std::fabs(y) > FLT_MAX) return false;
	if ((rest[0] != '0' && rest[0] != '1') || rest[1] != '\0') return false;
	touch.x = static_cast<float>(x);
	touch.y = static_cast<float>(y);
	touch.down = rest[0] == '1';
	return true;
}

// Returns a Lua status, zero for success. The file is looked up, opened once and checked for a zip
// signature before AKURunFile gets it, so that each of these failures has its own message.
int KivoRunner::RunScript(const char* fileName) {
	if (strcmp(fileName, "-") == 0) return RunStandardInput();
	// the host API keeps a missing script silent; a command line says why
	const char* reason = nullptr;
	qx_stat_info info;
	// Cleared so that a failure which sets no errno falls back to ENOENT and does not show an
	// older error.
	errno = 0;
	if (qx_stat(fileName, &info) != 0 || !info.exists) {
		// the host's own reason: a link that loops or a name too long is no missing file
		reason = strerror(errno ? errno : ENOENT);
	} else if (info.is_dir) {
		reason = strerror(EISDIR);
	} else {
		errno = 0;
		// Opening the file shows what the lookup cannot, such as missing read permission. The
		// handle serves only this test and is closed at once.
		QXVfsHandle* file = qx_fopen(fileName, "rb");
		if (file) {
			qx_fclose(file);
		} else {
			reason = strerror(errno ? errno : EACCES);
		}
	}
	if (reason) {
		fprintf(stderr, "kivo: cannot open %s: %s\n", STLString::printable(fileName).c_str(), reason);
		return LUA_ERRFILE;
	}
	if (IsZipArchive(fileName)) return RefuseZipArchive(fileName);
	return AKURunFile(fileName);
}

// A file that cannot be opened counts as no archive, which leaves the failure to AKURunFile. A
// file shorter than four bytes gives a short length, and the check below refuses it.
bool KivoRunner::IsZipArchive(const char* fileName) {
	QXVfsHandle* file = qx_fopen(fileName, "rb");
	if (!file) return false;
	unsigned char signature[4] = {};
	const size_t length = qx_fread(signature, 1, sizeof(signature), file);
	qx_fclose(file);
	return StartsAsZipArchive(signature, length);
}

bool KivoRunner::StartsAsZipArchive(const unsigned char* bytes, size_t length) {
	// a local file header, or the end record of an archive with no entries
	return length >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
		((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

// The returned status is not zero, so the run gets no frames and exits with 1, as for a script
// that cannot be opened.
int KivoRunner::RefuseZipArchive(const char* name) {
	fprintf(stderr, "kivo: %s is a zip archive, not a script: unpack it and run the game folder it holds "
					"(kivo <folder>)\n", STLString::printable(name).c_str());
	return LUA_ERRFILE;
}

// "games/a.lua" gives "games", "/a.lua" gives "/", and both "a.lua" and "-" give the working
// directory. The result is made absolute while the working directory is still the one the name was
// given in.
STLString KivoRunner::ScriptFolder(const char* script) {
	STLString folder = ".";
	if (strcmp(script, "-") != 0) {
		const char* slash = strrchr(script, '/');
		if (slash) folder = slash == script ? STLString("/") : STLString(script, slash - script);
	}
	char resolved[PATH_MAX];
	// When the folder cannot be resolved, the path is kept as it was written.
	return realpath(folder.c_str(), resolved) ? STLString(resolved) : folder;
}

// Reads the whole stream before loading it, as the zip check and the first-line check both need
// the text and a pipe cannot be rewound.
int KivoRunner::RunStandardInput() {
	STLString text;
	char block[4096];
	size_t count = 0;
	while ((count = fread(block, 1, sizeof(block), stdin)) > 0) text.append(block, count);
	// fread returns zero at the end as well as on an error, so only ferror tells a cut-off script
	// from a complete one.
	if (ferror(stdin)) {
		fprintf(stderr, "kivo: cannot read standard input: %s\n", strerror(errno));
		return LUA_ERRFILE;
	}
	if (StartsAsZipArchive(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
		return RefuseZipArchive("standard input");
	}
	// a first line of "#" (#!/usr/bin/kivo -) is skipped as lua skips it; its newline keeps the line numbers
	if (!text.empty() && text[0] == '#') {
		const size_t lineEnd = text.find('\n');
		// Text without any newline is a single "#" line, so all of it goes and an empty chunk is
		// loaded.
		text.erase(0, lineEnd == STLString::npos ? text.size() : lineEnd);
	}
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// The equals sign makes Lua use the rest of the name as it stands, so messages begin with
	// "stdin:" and the line. The load status is passed on too, so a syntax error takes the same
	// way as a runtime one.
	return state.CallLoadedChunk(luaL_loadbuffer(state, text.data(), text.size(), "=stdin"));
}

// A failure here does not end the run: the caller sets up a view without a context instead, and
// the frames are updated without being drawn.
bool KivoRunner::StartGL(KivoView& view) {
	if (view.InitWithFrame(kScreenWidth, kScreenHeight, true)) return true;
	fprintf(stderr, "kivo: no headless GL context: %s; frames are not rendered (--no-gl runs them without drawing)\n",
		view.Error().c_str());
	return false;
}

// Runs updates until the run's own count reaches --frames; with the default of 0 the loop is not
// entered. A quit request is looked for before each frame, so a frame that has begun is finished
// first.
void KivoRunner::RunFrames(const Options& options, KivoView& view, KivoRun& run) {
	if (options.location) view.AttachLocationObserver().Start("kivo");
	while (run.FrameCount() < options.frames) {
		// SIGINT or SIGTERM: the run ends as after its last frame
		if (KivoSignals::TakeQuitRequest()) break;
		// GLib's turn, as the game's loop gives it: the location service reports
		AKUIosTurnMainContext();
		// The main context had its turn just before, so what its sources delivered is there for
		// this update.
		run.RunFrame(view);
		// the platform's run loop turns between frames, and the services take their turn
		if (options.platformUrl) PlatformMainQueue::RunPending();
		// Comes after the pending URL work, so both are done before the next frame begins.
		AKUIosUpdateServices();
	}
}
