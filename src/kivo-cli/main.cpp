#include "kivo-cli/KivoRunner.h"

int main(int argc, char** argv) {
	return KivoRunner::Main(argc, argv);
}
