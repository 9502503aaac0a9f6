// Zip mounts against python's zipfile, the same archives read the same way.
// Each path has a pair: the project's side runs in this process through the
// qx_ functions; the reference runs the same work in a python3 child that
// times its own loop, so the interpreter's start-up is not counted. Run
// pinned to one CPU (taskset), which the child inherits.
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsZipPackage.h"
#include "qx-vfs/qx_functions.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Equal to the 65536 that read_through asks for in the python reference, so both sides split an
// entry into the same reads.
constexpr size_t kReadSize = 64 * 1024;

// Both random generators have fixed seeds, so a given python builds the same contents on each run.
// The archive and entry names are repeated in the path methods, the benchmarks and the reference
// script, and have to change together.
const char* const kMakeArchives = R"PY(
import random, sys, zipfile
out = sys.argv[1]
for count in (10000, 30000):
    with zipfile.ZipFile("%s/folder%d.zip" % (out, count), "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr("data/f%05d.txt" % i, ("file %d " % i) * 8)
with zipfile.ZipFile(out + "/big.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("big.bin", random.Random(1).randbytes(16 * 1024 * 1024))
# text of random words, which deflates to about half: a deflated entry and
# the same bytes as a plain file
r = random.Random(2)
words = [bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(2, 9))) for _ in range(5000)]
text = bytearray()
while len(text) < 16 * 1024 * 1024:
    text += b" ".join(r.choice(words) for _ in range(r.randint(3, 14))) + b"\n"
with open(out + "/text.txt", "wb") as f:
    f.write(text)
with zipfile.ZipFile(out + "/text.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("text.txt", bytes(text))
)PY";

// The archives, made once per run in a scratch folder removed at exit.
class BenchArchives {
public:
	// Built on the first call, so the archives are made only once a benchmark body runs. The
	// benchmarks here call this before anything else, which also puts qx_startup ahead of their
	// first mount or open.
	static BenchArchives& Get() {
		static BenchArchives archives;
		return archives;
	}

	std::string Folder(int64_t count) const { return mDir + "/folder" + std::to_string(count) + ".zip"; }
	std::string Big() const { return mDir + "/big.zip"; }
	std::string Text() const { return mDir + "/text.zip"; }
	std::string PlainText() const { return mDir + "/text.txt"; }
	bool IsReady() const { return mReady; }

	// Shuts the library down before deleting the folder its archives lie in. The error_code
	// overload keeps a failed removal from throwing out of a destructor.
	~BenchArchives() {
		qx_shutdown();
		std::error_code ignored;
		std::filesystem::remove_all(mDir, ignored);
	}

private:
	std::string mDir;
	bool mReady = false;

	BenchArchives() {
		// mkdtemp writes the chosen name over the X characters, so this has to be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/kivo-zip-bench-XXXXXX";
		if (!mkdtemp(pattern)) return;
		mDir = pattern;
		const std::string script = mDir + "/make.py";
		if (FILE* file = fopen(script.c_str(), "w")) {
			fputs(kMakeArchives, file);
			fclose(file);
		}
		// Zero means the script ran to its end. A missing python3 or an uncaught exception gives
		// another status, mReady stays false, and the benchmarks skip with an error.
		mReady = system(("python3 " + script + " " + mDir).c_str()) == 0;
		qx_startup();
	}
};

// The reference: python's zipfile doing one kind of work, timed per
// repetition by the child itself, one line of seconds per repetition.
const char* const kPythonReference = R"PY(
import sys, time, zipfile
work, archive, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])

def read_through(z, name):
    with z.open(name) as f:
        while f.read(65536):
            pass

z = zipfile.ZipFile(archive)
names = [n for n in z.namelist() if n.startswith("data/")]
jobs = {
    "open-every-file": lambda: [read_through(z, name) for name in names],
    "mount": lambda: zipfile.ZipFile(archive).close(),
    "read-stored-entry": lambda: read_through(z, "big.bin"),
    "read-deflated-entry": lambda: z.read("text.txt"),
}
for _ in range(repetitions):
    start = time.perf_counter()
    jobs[work]()
    print(time.perf_counter() - start, flush=True)
)PY";

// Small and fixed, because the child has to be told its number of repetitions before it starts.
// The value reaches it through Iterations() and state.max_iterations.
constexpr int kPythonRepetitions = 5;

// Runs the reference and hands its timings to the benchmark as manual times.
void RunPython(benchmark::State& state, const char* work, const std::string& archive) {
	const std::string path = (std::filesystem::temp_directory_path() / "kivo-zip-bench-ref.py").string();
	if (FILE* file = fopen(path.c_str(), "w")) {
		fputs(kPythonReference, file);
		fclose(file);
	}
	std::vector<double> seconds;
	// max_iterations is the count set with Iterations() at registration, so the child prints one
	// timing for each pass of the loop below: 5 passes, 5 lines.
	const std::string command = "python3 " + path + " " + work + " " + archive + " " +
		std::to_string(state.max_iterations);
	if (FILE* pipe = popen(command.c_str(), "r")) {
		double value;
		while (fscanf(pipe, "%lf", &value) == 1) seconds.push_back(value);
		pclose(pipe);
	}
	// No timing arrives if the pipe cannot be opened or the child fails before its first line.
	// Returning here also keeps the modulo below from dividing by zero.
	if (seconds.empty()) return state.SkipWithError("the python3 reference did not run");
	size_t next = 0;
	// The loop does no work of its own, so its benchmarks need UseManualTime. If the child stopped
	// early the timings are reused in turn: with 3 of them, 5 passes take 0, 1, 2, 0, 1.
	for (auto _ : state) state.SetIterationTime(seconds[next++ % seconds.size()]);
}

// --- opening every file of one folder -------------------------------------

void BM_OpenEveryFile_Project(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	const int64_t count = state.range(0);
	// The count is part of the mount point, so the two sizes use separate ones, /bench10000 and
	// /bench30000.
	const std::string mountPoint = "/bench" + std::to_string(count);
	if (QXVfsFileSystem::Get().Mount(mountPoint.c_str(), archives.Folder(count).c_str()) != 0) {
		return state.SkipWithError("mount failed");
	}
	// The paths are built ahead of the loop to keep formatting out of the measured time. For a
	// count of 10000, index 42 gives /bench10000/data/f00042.txt, matching the five-digit names
	// the script writes.
	std::vector<std::string> paths;
	char name[32];
	for (int64_t i = 0; i < count; ++i) {
		snprintf(name, sizeof name, "/data/f%05d.txt", static_cast<int>(i));
		paths.push_back(mountPoint + name);
	}
	std::vector<char> buffer(kReadSize);
	for (auto _ : state) {
		for (const std::string& path : paths) {
			QXVfsHandle* file = qx_fopen(path.c_str(), "rb");
			// Reads until nothing is left, as read_through does. These entries are tiny (number 42
			// holds 64 bytes), so opening and closing weigh far more than copying.
			while (qx_fread(buffer.data(), 1, buffer.size(), file) > 0) {}
			qx_fclose(file);
		}
	}
	QXVfsFileSystem::Get().Mount(mountPoint.c_str(), nullptr);
	// One item is one file opened, read and closed, on the python side too.
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_OpenEveryFile_Python(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	const int64_t count = state.range(0);
	RunPython(state, "open-every-file", archives.Folder(count));
	state.SetItemsProcessed(state.iterations() * count);
}

// The arguments have to be counts the script makes a folder archive for; another number would name
// an archive that does not exist.
BENCHMARK(BM_OpenEveryFile_Project)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEveryFile_Python)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)
	->UseManualTime()->Iterations(kPythonRepetitions);

// --- mounting: reading the central directory --------------------------------

void BM_Mount_Project(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	const std::string archive = archives.Folder(state.range(0));
	for (auto _ : state) {
		// A new package for each pass, so its destruction is timed along with Open, just as the
		// reference closes its ZipFile inside the timed job. The mount table of QXVfsFileSystem is
		// not involved.
		QXVfsZipPackage package;
		benchmark::DoNotOptimize(package.Open(archive.c_str()));
	}
}

void BM_Mount_Python(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	RunPython(state, "mount", archives.Folder(state.range(0)));
}

BENCHMARK(BM_Mount_Project)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mount_Python)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)
	->UseManualTime()->Iterations(kPythonRepetitions);

// --- reading a 16 MB stored entry in 64 KB reads ----------------------------

void BM_ReadStoredEntry_Project(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	if (QXVfsFileSystem::Get().Mount("/big", archives.Big().c_str()) != 0) return state.SkipWithError("mount failed");
	const std::string path = "/big/big.bin";
	std::vector<char> buffer(kReadSize);
	size_t total = 0;
	for (auto _ : state) {
		QXVfsHandle* file = qx_fopen(path.c_str(), "rb");
		// Adds up what the reads really return, so the reported rate rests on bytes delivered and
		// not on an assumed entry size.
		for (size_t got; (got = qx_fread(buffer.data(), 1, buffer.size(), file)) > 0;) total += got;
		qx_fclose(file);
	}
	QXVfsFileSystem::Get().Mount("/big", nullptr);
	state.SetBytesProcessed(static_cast<int64_t>(total));
}

// The reference's read of a 16 MB entry of one of the archives.
void PythonReadsEntry(benchmark::State& state, const char* work, std::string (BenchArchives::*archive)() const) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	// The member pointer lets one helper serve both archives. It is called only after the
	// readiness check, when mDir is known to be set.
	RunPython(state, work, (archives.*archive)());
	// Exact for big.bin. text.txt ends with a whole line of at most 140 bytes, so it can be up to
	// 139 bytes longer than this.
	state.SetBytesProcessed(state.iterations() * int64_t{16 * 1024 * 1024});
}

void BM_ReadStoredEntry_Python(benchmark::State& state) {
	PythonReadsEntry(state, "read-stored-entry", &BenchArchives::Big);
}

BENCHMARK(BM_ReadStoredEntry_Project)->Unit(benchmark::kMillisecond);
// Makes 20 repetitions, four times as many as the other references.
BENCHMARK(BM_ReadStoredEntry_Python)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPythonRepetitions * 4);

// --- a 16 MB deflated entry read whole in one read --------------------------

void BM_ReadDeflatedEntry_Project(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	if (QXVfsFileSystem::Get().Mount("/text", archives.Text().c_str()) != 0) return state.SkipWithError("mount failed");
	// Twice the 16 MiB the text is grown to, so the entry fits with its last line and one read can
	// take it whole.
	std::vector<char> buffer(32 * 1024 * 1024);
	size_t total = 0;
	for (auto _ : state) {
		QXVfsHandle* file = qx_fopen("/text/text.txt", "rb");
		total += qx_fread(buffer.data(), 1, buffer.size(), file);
		qx_fclose(file);
	}
	QXVfsFileSystem::Get().Mount("/text", nullptr);
	state.SetBytesProcessed(static_cast<int64_t>(total));
}

void BM_ReadDeflatedEntry_Python(benchmark::State& state) {
	PythonReadsEntry(state, "read-deflated-entry", &BenchArchives::Text);
}

BENCHMARK(BM_ReadDeflatedEntry_Project)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeflatedEntry_Python)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPythonRepetitions);

// --- random seeks and 4-byte reads: the deflated entry, read through once,
// against the same bytes as a plain file (python's zipfile inflates again
// from the start for each seek back: no peer) ---------------------------------

void RandomSeeks(benchmark::State& state, const char* path) {
	QXVfsHandle* file = qx_fopen(path, "rb");
	if (!file) return state.SkipWithError("cannot open");
	std::vector<char> buffer(1 << 20);
	// Reads the file to its end before timing starts, so the first pass over the data is not
	// counted among the seeks.
	while (qx_fread(buffer.data(), 1, buffer.size(), file) > 0) {}
	qx_fseek(file, 0, SEEK_END);
	const long size = qx_ftell(file);
	uint32_t seed = 1;
	for (auto _ : state) {
		// Unsigned wraparound keeps this generator well defined. It starts from 1 on each call, so
		// files of equal size get the same sequence of offsets.
		seed = seed * 1103515245u + 12345u;
		// The offset is at most size - 5, so four bytes always remain after it. The modulus needs
		// a file longer than 4 bytes.
		qx_fseek(file, static_cast<long>(seed % static_cast<uint32_t>(size - 4)), SEEK_SET);
		benchmark::DoNotOptimize(qx_fread(buffer.data(), 1, 4, file));
	}
	qx_fclose(file);
}

void BM_SeekDeflatedEntry_Project(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	if (QXVfsFileSystem::Get().Mount("/text", archives.Text().c_str()) != 0) return state.SkipWithError("mount failed");
	RandomSeeks(state, "/text/text.txt");
	QXVfsFileSystem::Get().Mount("/text", nullptr);
}

void BM_SeekDeflatedEntry_PlainFile(benchmark::State& state) {
	const BenchArchives& archives = BenchArchives::Get();
	if (!archives.IsReady()) return state.SkipWithError("no archives");
	// Needs no mount: the host path goes straight to qx_fopen, and the rest of the work is the
	// same as for the zip entry.
	RandomSeeks(state, archives.PlainText().c_str());
}

// Microseconds, because one pass is a single seek and a 4-byte read.
BENCHMARK(BM_SeekDeflatedEntry_Project)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeekDeflatedEntry_PlainFile)->Unit(benchmark::kMicrosecond);

} // namespace
