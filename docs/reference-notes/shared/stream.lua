-- Functions KIVODataBufferStream, KIVOStreamReader, KIVOFileStream, KIVOStreamWriter, KIVOMemStream share.
-- Numbers are little-endian, with no padding; a stream not open reads nothing and writes nothing.
local function reads(kind)
	return { "(count: integer = 1) -> ...: number|nil, bytesRead: integer",
		"reads count " .. kind .. " values (one result each, nil for every value from the first one cut short at the end), then the bytes read" }
end
local function writes(kind)
	return { "(...: number) -> bytesWritten: integer",
		"writes each argument as " .. kind .. " (a non-number as 0), stopping at the first the stream does not take whole; the bytes written" }
end

return {
	close = { "() -> nothing", "closes the stream (a writer first finishes its encoding into its target); it can be opened again" },
	flush = { "() -> nothing", "hands buffered bytes on to the file or target" },
	getCursor = { "() -> cursor: integer", "the byte offset of the next read or write (0-based); nothing when the stream is not open" },
	getLength = { "() -> length: integer", "the length in bytes (for a reader, what it has decoded so far); nothing when the stream is not open" },
	openBase64 = { "(target: object) -> opened: boolean", "closes, then works over the target stream from its cursor: a reader decodes base64 from it, a writer encodes into it; false when the target is not open, nothing when it is no stream" },
	openDeflate = { "(target: object) -> opened: boolean", "closes, then inflates from (reader) or deflates into (writer) the target stream; false when the target is not open or the settings are refused" },
	read = { "(size: integer = length) -> bytes: string|nil, bytesRead: integer", "reads up to size bytes from the cursor (by default the stream's whole length, not what is left); nil and 0 when nothing was read" },
	read16 = reads("signed 16-bit"),
	read32 = reads("signed 32-bit"),
	read8 = reads("signed 8-bit"),
	readDouble = reads("8-byte float"),
	readFloat = reads("4-byte float"),
	readFormat = { "(format: string) -> ...: number|nil, bytesRead: integer", "reads one value per token of the format (`s8`/`u8`, `s16`/`u16`, `s32`/`u32`, `f` float, `d` double, commas between them allowed: `\"u8,s16,f\"`), nil for each one cut short, then the bytes read" },
	readU16 = reads("unsigned 16-bit"),
	readU32 = reads("unsigned 32-bit"),
	readU8 = reads("unsigned 8-bit"),
	seek = { "(offset: integer = 0, origin: number = SEEK_SET) -> nothing", "moves the cursor to offset bytes from the start, the cursor or the end; a negative offset counts as 0 and a refused move (past the end, or a stream that cannot seek) leaves the cursor silently; an offset of 4294967295 or more, past what a stream counts, is refused with a log line" },
	write = { "(bytes: string, size: integer = #bytes) -> bytesWritten: integer", "writes the first size bytes of the string (at most all of it); the bytes written, nothing when the stream is not open" },
	write16 = writes("signed 16-bit"),
	write32 = writes("signed 32-bit (saturating)"),
	write8 = writes("signed 8-bit"),
	writeDouble = writes("8-byte float"),
	writeFloat = writes("4-byte float"),
	writeFormat = { "(format: string, ...: number) -> bytesWritten: integer", "writes the values after the format, one per token (as for `readFormat`; a missing value as 0); the bytes written" },
	writeStream = { "(source: object, size: integer = rest) -> bytesWritten: integer", "copies up to size bytes (by default everything to the source's end) from the source stream's cursor into this one; the bytes written" },
	writeU16 = writes("unsigned 16-bit"),
	writeU32 = writes("unsigned 32-bit (saturating, negatives as 0)"),
	writeU8 = writes("unsigned 8-bit"),
}
