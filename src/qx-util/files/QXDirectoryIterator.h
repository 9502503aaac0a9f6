#ifndef QX_DIRECTORY_ITERATOR_H
#define QX_DIRECTORY_ITERATOR_H

#include "qx-util/streams/STLString.h"

class QXVfsDirListing;

// Walks the entries of the working directory, one directory or one file at
// a time. Every entry the listing reports comes through, "." and ".." too.
class QXDirectoryIterator {
public:
	QXDirectoryIterator();
	~QXDirectoryIterator();
	QXDirectoryIterator(const QXDirectoryIterator&) = delete;
	QXDirectoryIterator& operator=(const QXDirectoryIterator&) = delete;

	void Open();
	void Close();
	const char* GetEntryName() const;
	const char* AdvanceToDirectory();
	const char* AdvanceToFile();

private:
	const char* Advance(bool directories);

	QXVfsDirListing* mListing;
	STLString mEntryName;
};

#endif
