#ifndef RTTI_BASE_H
#define RTTI_BASE_H

#include "kivo-core/RTTIRecord.h"

// Root of every engine object: names its class and casts, through the type
// records its constructors registered, to any linked engine base. Script
// arguments arrive as untyped pointers, so this is how they are checked.
class RTTIBase {
public:
	RTTIBase() {
		BeginRTTI<RTTIBase>(this);
		EndRTTI();
	}

	// A copy is a new object: it registers afresh instead of taking over the
	// source's record and address.
	RTTIBase(const RTTIBase&) : RTTIBase() {}
	RTTIBase& operator=(const RTTIBase&) { return *this; }

	virtual ~RTTIBase() {}

	virtual const char* TypeName() const { return "RTTIBase"; }

	template <typename T>
	T* AsType() {
		return static_cast<T*>(mType->CastTo(RTTIRecord::Get<T>(), mThis));
	}

	RTTIRecord* GetRTTIRecord() const { return mType; }

protected:
	// Called from each registering constructor's body, in this order:
	// BeginRTTI, one ExtendRTTI per linked base in declaration order, EndRTTI.
	template <typename T>
	void BeginRTTI(T* object) {
		mThis = object;
		mType = RTTIRecord::Get<T>();
	}

	template <typename Base, typename T>
	void ExtendRTTI(T*) {
		mType->AddLink<T, Base>();
	}

	void EndRTTI() {
		mType->Seal();
	}

	template <typename Base, typename T>
	void SimpleRTTI(T* object) {
		BeginRTTI<T>(object);
		ExtendRTTI<Base, T>(object);
		EndRTTI();
	}

private:
	RTTIRecord* mType = nullptr;
	void* mThis = nullptr;
};

#endif
