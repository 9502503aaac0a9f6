/*
 * Backs a script stream with a file object it owns: Open closes the old file, opens the new one
 * and attaches it, and Close undoes both.
 */
#include "kivo-util/KIVOFileStream.h"

KIVOFileStream::KIVOFileStream() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVOFileStream::~KIVOFileStream() {
	Close();
}

void KIVOFileStream::FillClassTable(KIVOLuaState& state) {
	// The constants below go into the table at the top of the stack, so the base call must leave
	// it there.
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "APPEND", QXFileStream::APPEND);
	state.SetField(-1, "READ", QXFileStream::READ);
	state.SetField(-1, "READ_WRITE", QXFileStream::READ_WRITE);
	state.SetField(-1, "READ_WRITE_AFFIRM", QXFileStream::READ_WRITE_AFFIRM);
	state.SetField(-1, "READ_WRITE_NEW", QXFileStream::READ_WRITE_NEW);
	state.SetField(-1, "WRITE", QXFileStream::WRITE);
}

bool KIVOFileStream::Open(const char* fileName, uint32_t mode) {
	Close();
	const bool opened = mFile.Open(fileName, mode);
	SetQXStream(&mFile);
	return opened;
}

void KIVOFileStream::Close() {
	mFile.Close();
	SetQXStream(nullptr);
}

int KIVOFileStream::OpenFromLua(KIVOLuaState& state) {
	const char* fileName = state.ReadValue<const char*>(2, "");
	// read signed, so a negative mode is no mode at all rather than APPEND
	const uint32_t mode = static_cast<uint32_t>(state.ReadValue<int32_t>(3, QXFileStream::READ));
	// A mode of -1 arrives here as 4294967295, and a missing name as an empty string.
	state.Push(Open(fileName, mode));
	return 1;
}
