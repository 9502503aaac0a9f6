/*
 * Saves and restores an object whose state lives in C++ and not in Lua fields. WriteToSerializer
 * copies the members into the table on top of the stack, and ReadFromSerializer takes them from
 * such a table under the same field names, so the two must change together. The partner travels as
 * a member id, which the deserializer turns back into an object. Scripts set and inspect the same
 * state through setState and getState.
 */
#ifndef SERIALIZER_FIXTURES_H
#define SERIALIZER_FIXTURES_H

// A script class that saves native state through the serializer hooks: a
// score, a label and a partner object referred to by member id.

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-core/KIVOSerializer.h"

#include <string>

class SavedThing : public KIVOLuaObject {
public:
	SavedThing() { SimpleRTTI<KIVOLuaObject>(this); }
	// The pointer is set and cleared on behalf of an owner, so the partner is let go here while
	// this object still exists to be named.
	~SavedThing() override { mPartner.Set(*this, nullptr); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<SavedThing>::Get(); }
	const char* TypeName() const override { return "SavedThing"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<SavedThing>::Get()->FinishRegistration(); }

	void FillInterfaceTable(KIVOLuaState& state) override {
		const luaL_Reg methods[] = {
			{"getState", _getState},
			{"setState", _setState},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, methods);
	}

	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override {
		state.SetField(-1, "mScore", mScore);
		state.SetField(-1, "mLabel", mLabel.c_str());
		// No partner means no field at all, so the reader finds nil under that name.
		if (mPartner) state.SetField(-1, "mPartner", KIVOUintPtr(serializer.AffirmMemberID(mPartner.Get())));
	}

	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override {
		++sReads;
		mScore = state.GetField<double>(-1, "mScore", 0);
		size_t length = 0;
		state.PushField(-1, "mLabel");
		const char* label = lua_tolstring(state, -1, &length);
		// Lua owns the characters, so they are copied before the value is dropped. A missing field
		// gives null and leaves the label empty.
		mLabel = label ? std::string(label, length) : std::string();
		// Each pushed field is dropped again so that index -1 means the table for the next
		// PushField.
		state.Drop(1);
		state.PushField(-1, "mPartner");
		mPartner.Set(*this, deserializer.MemberIDToObject<SavedThing>(KIVODeserializer::ReadMemberID(state, -1)));
		state.Drop(1);
	}

	double mScore = 0;
	std::string mLabel;
	KIVOLuaSharedPtr<SavedThing> mPartner;
	// Counts calls of the read hook over all instances; nothing here resets it.
	inline static int sReads = 0;

private:
	// self:setState(score, label, partner or nil)
	static int _setState(lua_State* L) {
		KIVOLuaState state(L);
		SavedThing* self = KIVOLogMgr::LuaSetup<SavedThing>(state, "UNS");
		if (!self) return 0;
		self->mScore = lua_tonumber(L, 2);
		size_t length = 0;
		const char* label = lua_tolstring(L, 3, &length);
		self->mLabel.assign(label, length);
		// Nil as the fourth argument gives null, which clears an earlier partner.
		self->mPartner.Set(*self, state.GetLuaObject<SavedThing>(4, false));
		return 0;
	}
	// score, label, partner
	static int _getState(lua_State* L) {
		KIVOLuaState state(L);
		SavedThing* self = KIVOLogMgr::LuaSetup<SavedThing>(state, "U");
		if (!self) return 0;
		state.Push(self->mScore);
		state.Push(self->mLabel.data(), self->mLabel.size());
		if (self->mPartner) {
			state.Push(static_cast<KIVOLuaObject*>(self->mPartner.Get()));
		} else {
			// Pushes nil in the partner's place, so that the three results promised below are
			// there either way.
			state.Push();
		}
		return 3;
	}
};

#endif
