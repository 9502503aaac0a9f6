local include = ...

return {
	about = "Checksums and hashes (Adler-32, CRC-32, Whirlpool, HMAC) of the bytes written through it.",
	notes = {
		"set an HMAC key right after opening, before writing anything. `getHash` and `getHashBase64` give the digest as it stands: a Whirlpool digest is whole only after `close` (or `getHashHex`, which completes it).",
	},
	functions = include("stream", {
		close = { "() -> nothing", "completes the digest (and the HMAC) and stops passing bytes to the target" },
		getChecksum = { "() -> checksum: integer", "the running 32-bit Adler-32 or CRC-32 (0 for Whirlpool); nothing before the first open" },
		getHash = { "() -> digest: string", "the digest bytes as they stand (4 bytes big-endian, or Whirlpool's 64); nothing before the first open" },
		getHashBase64 = { "() -> digest: string", "the digest bytes as they stand, as base64 text; nothing before the first open" },
		getHashHex = { "() -> digest: string", "completes the digest as `close` does and gives it as lower-case hexadecimal (8 or 128 characters); nothing before the first open" },
		openAdler32 = { "(target: object = nil) -> opened: boolean", "starts an Adler-32 over the bytes written, passing them on to the target stream when given (only what it takes is hashed); true" },
		openCRC32 = { "(target: object = nil) -> opened: boolean", "starts a CRC-32 (as zip and PNG use), passing the bytes on to the target when given; true" },
		openCRC32b = { "(target: object = nil) -> opened: boolean", "the same CRC-32 as `openCRC32`, computed by zlib; true" },
		openWhirlpool = { "(target: object = nil) -> opened: boolean", "starts a Whirlpool hash (64-byte digest), passing the bytes on to the target when given; true" },
		setHMACKey = { "(key: string) -> nothing", "makes the open hash an HMAC with the key (a key longer than the block is hashed first); ignored when not open" },
	}),
	values = {
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
