/* A module for the loader's tests: its entry hands over a table or, built
   with KIVO_TEST_TRAP, traps as a damaged module does on first use. */
static const int table = 42;

const void* KivoTestModule(void) {
#ifdef KIVO_TEST_TRAP
	__builtin_trap();
#endif
	return &table;
}
