/*
 * Registers the module digests before the runner starts, then returns its exit status.
 */
#include "kivo-cli/KivoModuleDigests.h"
#include "kivo-cli/KivoRunner.h"

int main(int argc, char** argv) {
	SetPlatformModuleDigests(KivoModuleDigests());
	return KivoRunner::Main(argc, argv);
}
