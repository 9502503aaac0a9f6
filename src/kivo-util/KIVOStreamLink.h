#ifndef KIVO_STREAM_LINK_H
#define KIVO_STREAM_LINK_H

#include "qx-util/containers/STLContainers.h"

class KIVOStream;

// For script streams whose low-level stream is deleted on close (codec and
// hash streams): streams stacked on one are closed first, so none keeps
// writing into or reading from a stream that is gone.
class KIVOStreamLink {
public:
	virtual ~KIVOStreamLink();

	// What a stacked stream does when the one under it closes.
	virtual void CloseLink() = 0;

protected:
	// Called by Open with its target; remembers it when it is a linked stream.
	void LinkTo(KIVOStream* target);
	// Called first by Close: closes every stream stacked on this one.
	void CloseUsers();
	// Called last by Close.
	void Unlink();

private:
	STLArray<KIVOStreamLink*> mUsers;
	KIVOStreamLink* mTargetLink = nullptr;
};

#endif
