# Writes OUTPUT, a source that records each module's size and SHA-256 in the
# executable (see src/platform/modules/PlatformModule.h). MODULES holds
# name|file pairs, joined by |.
string(REPLACE "|" ";" modules "${MODULES}")
set(entries "")
while(modules)
  list(POP_FRONT modules name file)
  file(SIZE ${file} size)
  file(SHA256 ${file} digest)
  string(APPEND entries "\t\t{\"${name}\", ${size}u, \"${digest}\"},\n")
endwhile()
file(WRITE ${OUTPUT} "// Written by cmake/KivoModuleDigests.cmake when the modules are built.
#include \"platform/modules/PlatformModule.h\"

extern \"C\" const PlatformModuleDigest* KivoPlatformModuleDigests() {
	static const PlatformModuleDigest digests[] = {
${entries}\t\t{nullptr, 0, nullptr},
	};
	return digests;
}
")
