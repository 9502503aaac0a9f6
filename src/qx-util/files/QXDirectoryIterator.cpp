/*
 * Walks one directory listing forward, holding a copy of the current entry's name until the next
 * advance or close clears it.
 */
#include "qx-util/files/QXDirectoryIterator.h"

#include "qx-vfs/qx_functions.h"

QXDirectoryIterator::QXDirectoryIterator() :
	mListing(nullptr) {
}

QXDirectoryIterator::~QXDirectoryIterator() {
	Close();
}

void QXDirectoryIterator::Open() {
	// Releases the listing of an earlier Open, which would otherwise leak.
	Close();
	mListing = qx_opendir();
}

void QXDirectoryIterator::Close() {
	if (mListing) qx_closedir(mListing);
	mListing = nullptr;
	mEntryName.clear();
}

const char* QXDirectoryIterator::GetEntryName() const {
	return mEntryName.empty() ? nullptr : mEntryName.str();
}

const char* QXDirectoryIterator::AdvanceToDirectory() {
	return Advance(true);
}

const char* QXDirectoryIterator::AdvanceToFile() {
	return Advance(false);
}

const char* QXDirectoryIterator::Advance(bool directories) {
	mEntryName.clear();
	if (!mListing) return nullptr;
	while (qx_readdir(mListing)) {
		// Entries of the other kind are passed over for good, so visiting files and then
		// directories takes a second Open.
		if ((qx_direntry_is_dir(mListing) != 0) == directories) {
			mEntryName = STLString(qx_direntry_name(mListing));
			return mEntryName.str();
		}
	}
	return nullptr;
}
