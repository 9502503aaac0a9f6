#ifndef QX_LEAN_LIST_H
#define QX_LEAN_LIST_H

#include <cstdint>

template <typename T>
class QXLeanList;

// A link lives inside the object it lists, so listing allocates nothing. It is
// in at most one list and leaves it when destroyed.
template <typename T>
class QXLeanLink {
public:
	QXLeanLink() {}
	~QXLeanLink() { Remove(); }

	QXLeanLink(const QXLeanLink&) = delete;
	QXLeanLink& operator=(const QXLeanLink&) = delete;

	T Data() const { return mData; }
	void Data(const T& data) { mData = data; }
	QXLeanLink* Next() const { return mNext; }
	QXLeanList<T>* List() const { return mList; }

	void Remove() {
		if (mList) mList->Remove(*this);
	}

private:
	friend class QXLeanList<T>;

	T mData;
	QXLeanLink* mPrev = nullptr;
	QXLeanLink* mNext = nullptr;
	QXLeanList<T>* mList = nullptr;
};

// Intrusive doubly linked list; it owns neither the links nor their payloads.
template <typename T>
class QXLeanList {
public:
	typedef QXLeanLink<T> Link;

	QXLeanList() {}
	~QXLeanList() { Clear(); }

	QXLeanList(const QXLeanList&) = delete;
	QXLeanList& operator=(const QXLeanList&) = delete;

	void PushBack(Link& link) {
		link.Remove();
		if (!mTail) {
			mHead = mTail = &link;
			link.mPrev = link.mNext = nullptr;
		} else {
			mTail->mNext = &link;
			link.mPrev = mTail;
			link.mNext = nullptr;
			mTail = &link;
		}
		link.mList = this;
		++mCount;
	}

	void Remove(Link& link) {
		if (link.mList != this) return;

		if (link.mNext) {
			link.mNext->mPrev = link.mPrev;
		} else {
			mTail = link.mPrev;
		}
		if (link.mPrev) {
			link.mPrev->mNext = link.mNext;
		} else {
			mHead = link.mNext;
		}
		link.mPrev = link.mNext = nullptr;
		link.mList = nullptr;
		--mCount;
	}

	void PopFront() {
		if (mHead) Remove(*mHead);
	}

	Link* Head() const { return mHead; }
	uint32_t Count() const { return mCount; }

	void Clear() {
		Link* link = mHead;
		while (link) {
			Link* const next = link->mNext;
			link->mPrev = link->mNext = nullptr;
			link->mList = nullptr;
			link = next;
		}
		mHead = mTail = nullptr;
		mCount = 0;
	}

	// Merges as "destination.Join (destination, source)"; this may be a or b.
	// Any other list must be empty, since its own links are not unlinked.
	void Join(QXLeanList& a, QXLeanList& b) {
		Link* const aHead = a.mHead;
		Link* const aTail = a.mTail;
		Link* const bHead = b.mHead;
		Link* const bTail = b.mTail;
		// the same list passed twice must not be chained onto itself
		const uint32_t count = (aHead == bHead) ? a.mCount : a.mCount + b.mCount;

		a.mHead = a.mTail = nullptr;
		a.mCount = 0;
		b.mHead = b.mTail = nullptr;
		b.mCount = 0;
		mHead = mTail = nullptr;
		mCount = count;

		if (!count) return;

		if (aHead && bHead && aHead != bHead) {
			aTail->mNext = bHead;
			bHead->mPrev = aTail;
			mHead = aHead;
			mTail = bTail;
		} else if (aHead) {
			mHead = aHead;
			mTail = aTail;
		} else {
			mHead = bHead;
			mTail = bTail;
		}
		for (Link* link = mHead; link; link = link->mNext) {
			link->mList = this;
		}
	}

private:
	Link* mHead = nullptr;
	Link* mTail = nullptr;
	uint32_t mCount = 0;
};

#endif
