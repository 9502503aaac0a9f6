#ifndef KIVO_FUZZ_CHECKSUMS_H
#define KIVO_FUZZ_CHECKSUMS_H

// Mutations for formats that guard their bytes with checksums: a random
// edit almost always breaks the checksum, and the reader stops at the check
// before it reaches anything the edit changed. Each mutator edits the bytes
// as libFuzzer does (LLVMFuzzerMutate: libFuzzer's own, or our driver's)
// and then sets every checksum the reader checks to what the edited bytes
// give, so the edit reaches what lies behind the check. Half the time the
// checksums are left as the edit left them, so the checks' own failures are
// still tried.

#include <cstddef>
#include <cstdint>

// PNG: every chunk's CRC-32 (the signature and chunk walk as libpng reads
// them; a chunk running past the end ends the walk).
void FuzzFixPngChecksums(uint8_t* data, size_t size);

// Zip: each central record's entry, its CRC-32 set in the central and the
// local header to that of the bytes the engine reads for it (a stored
// entry's bytes, a deflated entry's inflated bytes, cut or filled with
// zeros to its recorded size).
void FuzzFixZipChecksums(uint8_t* data, size_t size);

// A zlib or gzip stream (windowBits as zlib's inflateInit2 takes it: 15 for
// zlib, 31 for gzip, 47 for either): the header's check bits (zlib) and the
// trailer's checksum and length, where the deflate data ends. Raw deflate
// (negative windowBits) has no checksum.
void FuzzFixDeflateChecksums(uint8_t* data, size_t size, int windowBits);

// LLVMFuzzerMutate, then `fix` on the result every other time (by the seed).
size_t FuzzMutateAndFix(uint8_t* data, size_t size, size_t maxSize, unsigned int seed,
	void (*fix)(uint8_t* data, size_t size));

#endif
