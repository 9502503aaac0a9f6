#ifndef RTTI_LINK_H
#define RTTI_LINK_H

#include <cstdint>

class RTTIRecord;

// One base link of a type record: where the Base part of a T lies.
class RTTILinkBase {
public:
	virtual ~RTTILinkBase() {}

	// Byte offset from a T (given as void*) to its Base part; 0 for null.
	virtual int32_t BaseOffset(void* object) const = 0;

	RTTIRecord* mTarget = nullptr;
};

template <typename T, typename Base>
class RTTILink : public RTTILinkBase {
public:
	static RTTILink* Get() {
		static RTTILink link;
		return &link;
	}

	int32_t BaseOffset(void* object) const override {
		if (!object) return 0;
		// the conversion goes through the object's own layout, so virtual bases are found too
		T* derived = static_cast<T*>(object);
		Base* base = derived;
		return static_cast<int32_t>(reinterpret_cast<char*>(base) - reinterpret_cast<char*>(derived));
	}
};

#endif
