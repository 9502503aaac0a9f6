#include "kivo-core/KIVOSerializer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/streams/QXStream.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The walk recurses per nesting level; the inline form also has to stay
// within what Lua's parser accepts for nested constructors.
constexpr int kMaxWalkDepth = 1000;
constexpr int kMaxInlineLevel = 100;

const char* const kLuaKeywords[] = {
	"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
	"local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
};

bool IsLuaName(const STLString& name) {
	if (name.empty()) return false;
	for (size_t i = 0; i < name.size(); ++i) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
		if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
	}
	for (const char* keyword : kLuaKeywords) {
		if (name == keyword) return false;
	}
	return true;
}

// A class name goes into the file as code: names that are not plain Lua
// names (extend publishes under any string) are reached through _G.
STLString ClassExpression(const STLString& className) {
	if (IsLuaName(className)) return className;
	return STLString("_G [ ") + KIVOSerializer::QuotedText(className.data(), className.size()) + " ]";
}

STLString ClassComment(const STLString& className) {
	if (IsLuaName(className)) return className;
	return KIVOSerializer::QuotedText(className.data(), className.size());
}

// A name holding a zero byte would be cut there and save somewhere other
// than the script asked: null, which saving refuses.
const char* FileNameArg(lua_State* L, int index) {
	size_t length = 0;
	const char* name = lua_tolstring(L, index, &length);
	return name && strlen(name) == length ? name : nullptr;
}

void AppendID(STLString& text, uintptr_t id) {
	text.append_format("objects [ 0x%08" PRIXPTR " ]", id);
}

void AppendIndent(STLString& text, int level) {
	text.append(static_cast<size_t>(level), '\t');
}

// The indent of a level as text, for a prefix, with no string made for it.
const char* IndentText(int level) {
	static const std::string tabs(static_cast<size_t>(kMaxInlineLevel) + 1, '\t');
	return tabs.c_str() + tabs.size() - static_cast<size_t>(std::clamp(level, 0, kMaxInlineLevel + 1));
}

} // namespace

KIVOSerializer::KIVOSerializer() {
	SimpleRTTI<KIVOSerializerBase>(this);
}

KIVOSerializer::~KIVOSerializer() {
	KIVOSerializer::ClearAll();
}

void KIVOSerializer::ClearAll() {
	KIVOSerializerBase::ClearAll();
	mPending.clear();
	mReturnList.clear();
}

KIVOLuaClass* KIVOSerializer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOSerializer>::Get();
}

void KIVOSerializer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOSerializer>::Get()->FinishRegistration();
}

void KIVOSerializer::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"serializeToFile", _serializeToFile},
		{"serializeToString", _serializeToString},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOSerializer::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"exportToFile", _exportToFile},
		{"exportToString", _exportToString},
		{"serialize", _serialize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

uintptr_t KIVOSerializer::AffirmMemberID(KIVOLuaState& state, int index) {
	return AffirmMemberID(state, index, 0);
}

uintptr_t KIVOSerializer::AffirmMemberID(KIVOLuaObject* object) {
	if (!object) return 0;
	KIVOScopedLuaState state = object->ScopedSelf();
	return AffirmMemberID(state, -1, 0);
}

uintptr_t KIVOSerializer::AffirmMemberID(KIVOLuaState& state, int index, int depth) {
	index = state.ToAbsoluteIndex(index);
	const uintptr_t id = GetID(state, index);
	if (IsRecorded(id) || depth > kMaxWalkDepth) return id;

	const int type = lua_type(state, index);
	if (type == LUA_TUSERDATA) {
		// other libraries' userdata cannot be rebuilt, nor can a singleton
		// (a derived singleton's proxy) be made with new: left out of the file
		KIVOLuaObject* object = state.GetLuaObject<KIVOLuaObject>(index, false);
		if (!object || object->IsSingletonObject()) return id;

		// A class derived in Lua answers with its own name, so the file
		// re-creates it through that class's new. The name and the reference
		// that keeps the object are made before the entry, as either can
		// raise: an entry is never left without them (its object could be
		// freed under it). No local may hold the name across the capture.
		mNewClassName = object->ScriptClassName(state, index);
		KIVOLuaStrongRef userdata;
		userdata.Capture(state, index);
		KIVOSerializerObjectEntry& entry = mObjectMap[id];
		entry.mObject = object;
		entry.mClassName.swap(mNewClassName);
		entry.mUserdataRef.Take(userdata);
		mPending.push_back(id);

		AffirmMembers(state, *object, depth + 1);
	} else if (type == LUA_TTABLE) {
		// recorded before its contents, so cycles end; captured before it is
		// recorded, as the capture can raise and a table recorded empty
		// would be walked as nil by every later export
		KIVOLuaStrongRef table;
		table.Capture(state, index);
		mTableMap[id].Take(table);
		AffirmTableContents(state, index, depth + 1);
	}
	return id;
}

void KIVOSerializer::AffirmMembers(KIVOLuaState& state, KIVOLuaObject& object, int depth) {
	object.FetchMemberTable(state);
	AffirmMemberID(state, -1, depth);
	state.Drop(1);
}

void KIVOSerializer::AffirmTableContents(KIVOLuaState& state, int index, int depth) {
	const int walk = state.BeginTableWalk(index);
	while (state.StepTableWalk(walk)) AffirmMemberID(state, -1, depth);
}

uintptr_t KIVOSerializer::AddReturnValue(KIVOLuaState& state, int index) {
	const uintptr_t id = AffirmMemberID(state, index);
	if (IsRecorded(id)) mReturnList.push_back(id);
	return id;
}

void KIVOSerializer::RefreshTables(KIVOLuaState& state) {
	// a table recorded during a pass may sort before where the pass stands
	// (or hold what lay beyond the walk's depth), so passes repeat until
	// nothing new turns up
	size_t recorded;
	do {
		recorded = mObjectMap.size() + mTableMap.size();
		for (auto& object : mObjectMap) AffirmMembers(state, *object.second.mObject, 1);
		for (auto& table : mTableMap) {
			table.second.PushValue(state);
			AffirmTableContents(state, -1, 1);
			state.Drop(1);
		}
	} while (recorded != mObjectMap.size() + mTableMap.size());
}

STLString KIVOSerializer::NumberText(double value) {
	// Lua reads these back as expressions; it has no literal for them
	if (std::isnan(value)) return "(0/0)";
	if (std::isinf(value)) return value > 0 ? "(1/0)" : "(-1/0)";
	// a constant -0 shares the slot of 0 in a compiled chunk's constants
	if (value == 0 && std::signbit(value)) return "(-1/(1/0))";
	// the shortest text that reads back exactly; Lua's own is %.14g
	char buffer[32];
	for (int precision = 14; precision < 17; ++precision) {
		snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
		if (strtod(buffer, nullptr) == value) return buffer;
	}
	snprintf(buffer, sizeof(buffer), "%.17g", value);
	return buffer;
}

STLString KIVOSerializer::QuotedText(const char* bytes, size_t length) {
	// every byte that could end the string or the line is escaped, so no
	// saved text can ever become code
	STLString text("\"");
	for (size_t i = 0; i < length; ++i) {
		const unsigned char c = static_cast<unsigned char>(bytes[i]);
		if (c == '\\') {
			text.append("\\\\");
		} else if (c == '"') {
			text.append("\\\"");
		} else if (c == '\n') {
			text.append("\\n");
		} else if (c < 0x20 || c == 0x7F) {
			// three digits always, so a digit after it cannot join the escape
			text.append_format("\\%03u", static_cast<unsigned int>(c));
		} else {
			text.push_back(static_cast<char>(c));
		}
	}
	text.push_back('"');
	return text;
}

bool KIVOSerializer::WriteKey(KIVOLuaState& state, int index, const char* prefix, STLString& text) {
	size_t length = 0;
	switch (lua_type(state, index)) {
		case LUA_TNUMBER:
			text.append_format("%s[ %s ]\t= ", prefix, NumberText(lua_tonumber(state, index)).c_str());
			return true;
		case LUA_TSTRING: {
			const char* bytes = lua_tolstring(state, index, &length);
			text.append_format("%s[ %s ] = ", prefix, QuotedText(bytes, length).c_str());
			return true;
		}
		default:
			return false;
	}
}

bool KIVOSerializer::WritePlainValue(KIVOLuaState& state, int index, STLString& text) {
	size_t length = 0;
	switch (lua_type(state, index)) {
		case LUA_TBOOLEAN:
			text.append(lua_toboolean(state, index) ? "true" : "false");
			return true;
		case LUA_TNUMBER:
			text.append(NumberText(lua_tonumber(state, index)));
			return true;
		case LUA_TSTRING: {
			const char* bytes = lua_tolstring(state, index, &length);
			text.append(QuotedText(bytes, length));
			return true;
		}
		case LUA_TLIGHTUSERDATA:
			// member ids stored by write hooks; they read back as numbers
			text.append_format("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(lua_touserdata(state, index)));
			return true;
		default:
			return false;
	}
}

void KIVOSerializer::WriteTableInitializers(KIVOLuaState& state, STLString& text) {
	if (mTableMap.empty()) return;
	text.append("\t--Initializing Tables\n\tlocal table\n\n");
	for (auto& table : mTableMap) {
		text.append("\ttable = ");
		AppendID(text, table.first);
		text.append("\n");

		table.second.PushValue(state);
		const int walk = state.BeginTableWalk(-1);
		while (state.StepTableWalk(walk)) {
			const int type = lua_type(state, -1);
			const bool isReference = type == LUA_TTABLE || type == LUA_TUSERDATA;
			// an entry the file could not load back is left out whole: keys
			// that are neither numbers nor strings, values never recorded
			// (other libraries' userdata, tables nested too deep)
			if (isReference && !IsRecorded(GetID(state, -1))) continue;
			// a line left unfinished is taken back
			const size_t lineStart = text.size();
			if (!WriteKey(state, -2, "\ttable ", text)) continue;
			if (isReference) {
				AppendID(text, GetID(state, -1));
			} else if (!WritePlainValue(state, -1, text)) {
				text.resize(lineStart);
				continue;
			}
			text.append("\n");
		}
		state.Drop(1);
		text.append("\n");
	}
}

bool KIVOSerializer::WriteInlineTable(KIVOLuaState& state, int index, int level, STLString& text) {
	bool wroteEntry = false;
	const int walk = state.BeginTableWalk(index);
	while (state.StepTableWalk(walk)) {
		const int type = lua_type(state, -1);
		const bool shared = type == LUA_TTABLE && mTableMap.contains(GetID(state, -1));
		const bool nested = type == LUA_TTABLE && !shared;
		const bool plain = type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TLIGHTUSERDATA;
		if (!plain && !shared && !(nested && level < kMaxInlineLevel)) continue;

		// written straight into the text: no local string may be held across
		// the walk, which can raise
		if (!wroteEntry) text.append("\n");
		// any other key makes the value a positional item of the constructor
		WriteKey(state, -2, IndentText(level), text);
		if (shared) {
			AppendID(text, GetID(state, -1));
		} else if (nested) {
			text.append("{");
			if (WriteInlineTable(state, -1, level + 1, text)) AppendIndent(text, level);
			text.append("}");
		} else {
			WritePlainValue(state, -1, text);
		}
		text.append(",\n");
		wroteEntry = true;
	}
	return wroteEntry;
}

void KIVOSerializer::WriteObjectInitializers(KIVOLuaState& state, STLString& text, size_t& written) {
	for (; written < mPending.size(); ++written) {
		const uintptr_t id = mPending[written];
		const KIVOSerializerObjectEntry& entry = mObjectMap.at(id);
		KIVOLuaObject* object = entry.mObject;

		text.append_format("\t--%s\n", ClassComment(entry.mClassName).c_str());
		text.append("\tserializer:initObject (\n\t\t");
		AppendID(text, id);
		text.append(",\n\t\t");
		object->FetchMemberTable(state);
		AppendID(text, AffirmMemberID(state, -1));
		state.Drop(1);
		text.append(",\n\t\t{");

		// hooks met through AffirmMemberID join the pending list and get
		// their blocks in this same pass
		const int top = state.TopIndex();
		state.Reserve(2);
		lua_newtable(state);
		// the hook gets a copy on top, so whatever it does to the stack the
		// table stays below it
		lua_pushvalue(state, -1);
		object->WriteToSerializer(state, *this);
		state.RestoreTop(top + 1);
		const bool wroteEntry = WriteInlineTable(state, top + 1, 3, text);
		text.append(wroteEntry ? "\t\t}\n" : "}\n");
		state.RestoreTop(top);
		text.append("\t)\n\n");
	}
}

STLString KIVOSerializer::BuildText() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// the write hooks run before the table initializers are written: an
	// object a hook meets first still has its member table filled, not
	// restored empty
	RefreshTables(state);
	mObjectInitializers.clear();
	// the pending objects stay pending until the text was handed on (see
	// LetGoOfWritten): a run that raises leaves every one of them to the next
	size_t written = 0;
	while (written < mPending.size()) {
		WriteObjectInitializers(state, mObjectInitializers, written);
		RefreshTables(state);
	}
	mTableInitializers.clear();
	WriteTableInitializers(state, mTableInitializers);

	// no Lua call from here on
	STLString text;
	text.append_format("%s\n", FileMagic());
	text.append_format("serializer = ... or %s.new ()\n", DeserializerTypeName());
	text.append("\n");
	text.append("local function init ( objects )\n\n");
	text.append(mTableInitializers);
	text.append(mObjectInitializers);
	text.append("end\n\n");
	text.append("--Declaring Objects\n");
	text.append("local objects = {\n\n");
	if (!mTableMap.empty()) {
		text.append("\t--Declaring Tables\n");
		for (auto& table : mTableMap) text.append_format("\t[ 0x%08" PRIXPTR " ] = {},\n", table.first);
		text.append("\n");
	}
	if (!mObjectMap.empty()) {
		text.append("\t--Declaring Instances\n");
		for (auto& object : mObjectMap) {
			text.append_format("\t[ 0x%08" PRIXPTR " ] = serializer:registerObjectID ( %s.new (), 0x%08" PRIXPTR " ),\n",
				object.first, ClassExpression(object.second.mClassName).c_str(), object.first);
		}
		text.append("\n");
	}
	text.append("}\n\n");
	text.append("init ( objects )\n");
	if (!mReturnList.empty()) {
		text.append("\n--Returning Tables\nreturn ");
		const char* separator = "";
		for (uintptr_t id : mReturnList) {
			text.append(separator);
			AppendID(text, id);
			separator = ", ";
		}
		text.append("\n");
	}
	return text;
}

namespace {

bool WriteText(QXStream& stream, const STLString& text) {
	if (text.size() > std::numeric_limits<uint32_t>::max()) return false;
	const uint32_t size = static_cast<uint32_t>(text.size());
	return stream.WriteBytes(text.data(), size) == size;
}

} // namespace

void KIVOSerializer::LetGoOfWritten() {
	mPending.clear();
}

bool KIVOSerializer::WriteToStream(QXStream& stream) {
	const STLString text = BuildText();
	LetGoOfWritten();
	return WriteText(stream, text);
}

bool KIVOSerializer::WriteToFile(const char* fileName) {
	// the text is made, running Lua, before the file is opened: an error
	// raised then leaves no file open
	const STLString text = BuildText();
	LetGoOfWritten();
	return QXFileTools::SaveFile(fileName, [&text](QXStream& out) { return WriteText(out, text); });
}

bool KIVOSerializer::SaveToFile(const char* fileName) {
	const bool saved = WriteToFile(fileName);
	if (!saved) KIVOLogSaveFailure("KIVOSerializer", fileName, errno);
	return saved;
}

STLString KIVOSerializer::WriteToString() {
	STLString text = BuildText();
	LetGoOfWritten();
	return text;
}

int KIVOSerializer::_exportToFile(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSerializer* self = KIVOLogMgr::LuaSetup<KIVOSerializer>(state, "US");
	if (!self) return 0;
	state.Push(self->SaveToFile(FileNameArg(L, 2)));
	return 1;
}

int KIVOSerializer::_exportToString(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSerializer* self = KIVOLogMgr::LuaSetup<KIVOSerializer>(state, "U");
	if (!self) return 0;
	// the text's push can raise too: what it wrote is let go once it is in
	const int pushed = KIVOPushMadeText(L, [self] { return self->BuildText(); });
	self->LetGoOfWritten();
	return pushed;
}

int KIVOSerializer::_serialize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSerializer* self = KIVOLogMgr::LuaSetup<KIVOSerializer>(state, "U");
	if (!self) return 0;
	if (state.IsIndexable(2)) self->AddReturnValue(state, 2);
	return 0;
}

int KIVOSerializer::_serializeToFile(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TSTRING)) return 0;
	if (!state.IsIndexable(2)) return 0;
	// the serializer, held here, works protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L, 2);
	{
		KIVOSerializer serializer;
		step.Run([L, &serializer] {
			KIVOLuaState inner(L);
			serializer.AddReturnValue(inner, 2);
			inner.Push(serializer.SaveToFile(FileNameArg(L, 1)));
			return 1;
		});
	}
	return step.Return();
}

int KIVOSerializer::_serializeToString(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.IsIndexable(1)) return 0;
	// the serializer, held here, works protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L, 1);
	{
		KIVOSerializer serializer;
		step.Run([L, &serializer] {
			KIVOLuaState inner(L);
			serializer.AddReturnValue(inner, 1);
			return KIVOPushMadeText(L, [&serializer] { return serializer.WriteToString(); });
		});
	}
	return step.Return();
}
