// Writes OUTPUT, the source that records in the executable what each module
// maps as the build made it (see src/platform/modules/PlatformModule.h),
// with the loader's own reading of the files.
//
// usage: kivo-module-digests OUTPUT [NAME FILE]...
#include "platform/modules/PlatformModule.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
	if (argc < 2 || argc % 2 != 0) {
		fprintf(stderr, "usage: %s OUTPUT [NAME FILE]...\n", argv[0]);
		return 2;
	}
	std::string entries;
	for (int index = 2; index + 1 < argc; index += 2) {
		uint64_t mapped = 0;
		std::string sha256, relro, reason;
		if (!DigestPlatformModuleFile(argv[index + 1], mapped, sha256, relro, reason)) {
			fprintf(stderr, "%s\n", reason.c_str());
			return 1;
		}
		entries += std::string("\t\t{\"") + argv[index] + "\", " + std::to_string(mapped) + "u, \"" + sha256 + "\", \"" + relro +
			"\"},\n";
	}
	const std::string source = "// Written by cmake/KivoModuleDigests.cpp when the modules are built.\n"
							   "#include \"kivo-cli/KivoModuleDigests.h\"\n\n"
							   "const PlatformModuleDigest* KivoModuleDigests() {\n"
							   "\tstatic const PlatformModuleDigest digests[] = {\n" +
		entries + "\t\t{nullptr, 0, nullptr, nullptr},\n\t};\n\treturn digests;\n}\n";
	FILE* output = fopen(argv[1], "w");
	const bool written = output && fwrite(source.data(), 1, source.size(), output) == source.size();
	if (!output || fclose(output) != 0 || !written) {
		fprintf(stderr, "%s cannot be written\n", argv[1]);
		return 1;
	}
	return 0;
}
