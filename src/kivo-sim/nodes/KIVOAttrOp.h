#ifndef KIVO_ATTR_OP_H
#define KIVO_ATTR_OP_H

#include "qx-util/containers/QXTypeID.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Attribute ids are 32 bits: the index within the declaring class in bits
// 0-15, that class's type id (cut to 14 bits) in bits 16-29, and the read and
// write flags in bits 30 and 31. Packed ids carry no flags; links or the
// flags of their attributes into the ids they store.
constexpr uint32_t ATTR_INDEX_MASK = 0x0000ffff;
constexpr uint32_t ATTR_CLASS_MASK = 0x3fff0000;
constexpr uint32_t ATTR_ID_MASK = 0x3fffffff;
constexpr uint32_t ATTR_FLAG_READ = 0x40000000;
constexpr uint32_t ATTR_FLAG_WRITE = 0x80000000;
constexpr uint32_t ATTR_READ_WRITE = ATTR_FLAG_READ | ATTR_FLAG_WRITE;
// No attribute: class field and index all ones, no flags.
constexpr uint32_t NULL_ATTR_ID = 0x3fffffff;

// One attribute operation: a value tagged with its type id, and the flags of
// the attribute that answered. Built on the stack for each operation; the
// value room takes a quaternion, and so any pointer on this machine.
class KIVOAttrOp {
public:
	enum : uint32_t {
		OP_ADD = 1,
		OP_CHECK = 2,
		OP_GET = 3,
		OP_SET = 4,
	};

	static constexpr size_t kValueBytes = 16;

	bool IsValid() const { return mFlags != 0; }
	uint32_t GetFlags() const { return mFlags; }
	void SetFlags(uint32_t flags) { mFlags = flags; }
	uint32_t GetTypeID() const { return mTypeID; }

	template <typename T>
	void SetValue(const T& value) {
		CheckStorable<T>();
		mTypeID = QXTypeID<T>::GetID();
		memcpy(mValue, &value, sizeof(T));
	}

	// The held value when it is a T; the fallback otherwise.
	template <typename T>
	T GetValue(const T& fallback) const {
		CheckStorable<T>();
		if (mTypeID != QXTypeID<T>::GetID()) return fallback;
		T value;
		memcpy(&value, mValue, sizeof(T));
		return value;
	}

	// Applies the operation to an attribute's current value and returns its
	// new value; the record always takes the attribute's flags first.
	template <typename T>
	T Apply(const T& value, uint32_t op, uint32_t flags) {
		if (op == OP_ADD) {
			mFlags = flags;
			// a value of another type adds nothing
			if (mTypeID != QXTypeID<T>::GetID()) return value;
			return value + GetValue<T>(value);
		}
		return ApplyNoAdd<T>(value, op, flags);
	}

	// For values that do not add up (pointers, modes): OP_ADD keeps the value.
	template <typename T>
	T ApplyNoAdd(const T& value, uint32_t op, uint32_t flags) {
		mFlags = flags;
		switch (op) {
			case OP_GET:
				SetValue<T>(value);
				return value;
			case OP_SET:
				return GetValue<T>(value);
			default:
				return value;
		}
	}

private:
	template <typename T>
	static constexpr void CheckStorable() {
		static_assert(sizeof(T) <= kValueBytes, "an attribute value must fit the record");
		static_assert(std::is_trivially_copyable<T>::value, "attribute values are copied as bytes");
	}

	uint32_t mTypeID = 0;
	uint32_t mFlags = 0;
	alignas(8) unsigned char mValue[kValueBytes] = {};
};

#endif
