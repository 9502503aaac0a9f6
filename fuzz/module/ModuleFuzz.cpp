// The module check: what the loader would map of an ELF file, measured and
// digested as the build records it, then checked against that record. A
// file the digest takes must pass the check against its own record and
// without one, and must fail it against a record one byte longer or with
// another digest.
#include "FuzzCheck.h"

#include "platform/modules/PlatformModule.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzHostFile file(data, size);
	uint64_t mapped = 0;
	std::string sha256;
	std::string relro;
	std::string reason;
	const bool digested = DigestPlatformModuleFile(file.Path(), mapped, sha256, relro, reason);
	std::string checked;
	const bool passes = CheckPlatformModuleFile(file.Path(), nullptr, checked);
	if (!digested) return 0;
	FuzzExpectVerdict("a file the digest takes, checked without a record", passes, checked, true, "");
	const PlatformModuleDigest own{"fuzz", mapped, sha256.c_str(), relro.c_str()};
	FuzzExpectVerdict("a file checked against its own record", CheckPlatformModuleFile(file.Path(), &own, checked),
		checked, true, "");
	const PlatformModuleDigest longer{"fuzz", mapped + 1, sha256.c_str(), relro.c_str()};
	FuzzExpectVerdict("a file checked against a longer record", CheckPlatformModuleFile(file.Path(), &longer, checked),
		"", false, "");
	std::string other = sha256;
	other[0] = other[0] == '0' ? '1' : '0';
	const PlatformModuleDigest changed{"fuzz", mapped, other.c_str(), relro.c_str()};
	FuzzExpectVerdict("a file checked against another digest", CheckPlatformModuleFile(file.Path(), &changed, checked),
		"", false, "");
	return 0;
}
