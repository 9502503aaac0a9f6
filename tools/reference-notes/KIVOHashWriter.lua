local include = ...
local TODO

return {
	about = "Checksums and hashes (Adler-32, CRC-32, Whirlpool, HMAC) of the bytes written through it.",
	functions = include("stream", {
		getChecksum = { "() -> r1: ?", TODO },
		getHash = { "() -> r1: ?", TODO },
		getHashBase64 = { "() -> r1: ?", TODO },
		getHashHex = { "() -> r1: ?", TODO },
		openAdler32 = { "() -> nothing", TODO },
		openCRC32 = { "() -> nothing", TODO },
		openCRC32b = { "() -> nothing", TODO },
		openWhirlpool = { "() -> nothing", TODO },
		setHMACKey = { "(a1: string) -> nothing", TODO },
	}),
}
