/*
 * Lets scripts hash a stream of bytes. An open method picks the kind of QXHashWriter, and Open
 * lays it over the target's stream, or over none. The getters read the digest from mWriter and
 * return no values while it is null. The writer outlives the script's close and CloseLink, so
 * results stay readable until Close or the next open deletes it.
 */
#include "kivo-util/KIVOHashWriter.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/streams/QXBase64Encoder.h"
#include "qx-util/codecs/QXHashWriterAdler32.h"
#include "qx-util/codecs/QXHashWriterCRC32.h"
#include "qx-util/codecs/QXHashWriterWhirlpool.h"

#include <cstdio>

namespace {
// the longest digest: Whirlpool's 64 bytes
constexpr uint32_t MAX_DIGEST = 64;
}

KIVOHashWriter::KIVOHashWriter() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVOHashWriter::~KIVOHashWriter() {
	Close();
}

KIVOLuaClass* KIVOHashWriter::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOHashWriter>::Get();
}

void KIVOHashWriter::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOHashWriter>::Get()->FinishRegistration();
}

void KIVOHashWriter::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
}

void KIVOHashWriter::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"close", _close},
		{"getChecksum", _getChecksum},
		{"getHash", _getHash},
		{"getHashBase64", _getHashBase64},
		{"getHashHex", _getHashHex},
		{"openAdler32", _openAdler32},
		{"openCRC32", _openCRC32},
		{"openCRC32b", _openCRC32b},
		{"openWhirlpool", _openWhirlpool},
		{"setHMACKey", _setHMACKey},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Users of this stream go first, then the base's pointer to the writer, then the writer itself, so
// neither is left with a deleted object. The null in mWriter lets Close run again.
void KIVOHashWriter::Close() {
	CloseUsers();
	SetQXStream(nullptr);
	delete mWriter;
	mWriter = nullptr;
	// unlinked before the target is let go: letting go may destroy it
	Unlink();
	mTarget.Set(*this, nullptr);
}

void KIVOHashWriter::CloseLink() {
	// The writer is completed but not deleted, since the digest lives in it; mTarget too stays set
	// until Close.
	if (mWriter) mWriter->Close();
	Unlink();
}

// Owns the writer from here on. A target without a stream of its own counts as none: the bytes are
// hashed and go no further.
bool KIVOHashWriter::Open(KIVOStream* target, QXHashWriter* writer) {
	Close();
	mWriter = writer;
	if (target && target->GetQXStream()) {
		mTarget.Set(*this, target);
		LinkTo(target);
	}
	mWriter->Open(mTarget ? mTarget->GetQXStream() : nullptr);
	SetQXStream(mWriter);
	return true;
}

int KIVOHashWriter::OpenWith(lua_State* L, QXHashWriter* (*makeWriter)()) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	if (!self) return 0;
	KIVOStream* target = state.GetLuaObject<KIVOStream>(2, true);
	state.Push(self->Open(target, makeWriter()));
	return 1;
}

int KIVOHashWriter::_close(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	// completes the digest; the writer stays attached until the next open
	if (self && self->mWriter) self->mWriter->Close();
	return 0;
}

int KIVOHashWriter::_getChecksum(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	if (!self || !self->mWriter) return 0;
	state.Push(self->mWriter->GetChecksum());
	return 1;
}

int KIVOHashWriter::_getHash(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	if (!self || !self->mWriter) return 0;
	// The size goes along because a digest is raw bytes and may hold zeros.
	state.Push(self->mWriter->GetHash(), self->mWriter->DigestSize());
	return 1;
}

int KIVOHashWriter::_getHashBase64(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	if (!self || !self->mWriter) return 0;
	const uint8_t* digest = self->mWriter->GetHash();
	const uint32_t size = self->mWriter->DigestSize();
	QXBase64Encoder encoder;
	// Four characters for every three bytes begun: 64 bytes give 66 / 3 * 4 = 88. The loop's last
	// block then starts at byte 63 and encodes the single byte left. No terminator is stored, so
	// the push needs the length.
	char text[(MAX_DIGEST + 2) / 3 * 4];
	uint32_t length = 0;
	for (uint32_t i = 0; i < size && i < MAX_DIGEST; i += 3) {
		encoder.EncodeBlock(digest + i, size - i < 3 ? size - i : 3, text + length);
		length += 4;
	}
	state.Push(text, length);
	return 1;
}

int KIVOHashWriter::_getHashHex(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "U");
	if (!self || !self->mWriter) return 0;
	// Completes the digest as the script's close does, so asking for the hex text ends the hash.
	self->mWriter->Close();
	const uint8_t* digest = self->mWriter->GetHash();
	const uint32_t size = self->mWriter->DigestSize();
	// The extra byte is for snprintf's terminator: digest byte 63 is written at offset 126, where
	// two digits and the zero fill the last three of 129 bytes.
	char text[MAX_DIGEST * 2 + 1];
	uint32_t length = 0;
	for (uint32_t i = 0; i < size && i < MAX_DIGEST; ++i) {
		snprintf(text + length, sizeof(text) - length, "%02x", digest[i]);
		length += 2;
	}
	state.Push(text, length);
	return 1;
}

int KIVOHashWriter::_openAdler32(lua_State* L) {
	return OpenWith(L, []() -> QXHashWriter* { return new QXHashWriterAdler32(); });
}

int KIVOHashWriter::_openCRC32(lua_State* L) {
	return OpenWith(L, []() -> QXHashWriter* {
		QXHashWriterCRC32* writer = new QXHashWriterCRC32();
		writer->SetVariant(QXHashWriterCRC32::VARIANT_TABLE);
		return writer;
	});
}

int KIVOHashWriter::_openCRC32b(lua_State* L) {
	return OpenWith(L, []() -> QXHashWriter* {
		QXHashWriterCRC32* writer = new QXHashWriterCRC32();
		writer->SetVariant(QXHashWriterCRC32::VARIANT_ZLIB);
		return writer;
	});
}

int KIVOHashWriter::_openWhirlpool(lua_State* L) {
	return OpenWith(L, []() -> QXHashWriter* { return new QXHashWriterWhirlpool(); });
}

// The key goes to the current writer, so it must be set after an open method; the next open
// replaces the writer and its key. A second argument that is not a string gives a key of length 0.
int KIVOHashWriter::_setHMACKey(lua_State* L) {
	KIVOLuaState state(L);
	KIVOHashWriter* self = KIVOLogMgr::LuaSetup<KIVOHashWriter>(state, "US");
	if (!self || !self->mWriter) return 0;
	size_t size = 0;
	const char* key = state.HasTypeAt(2, LUA_TSTRING) ? lua_tolstring(L, 2, &size) : "";
	self->mWriter->SetHMACKey(key, static_cast<uint32_t>(size));
	return 0;
}
