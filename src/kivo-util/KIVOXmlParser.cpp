#include "kivo-util/KIVOXmlParser.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/text/QXXmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

KIVOXmlParser::KIVOXmlParser() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVOXmlParser::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOXmlParser>::Get();
}

void KIVOXmlParser::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOXmlParser>::Get()->FinishRegistration();
}

void KIVOXmlParser::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"parseFile", _parseFile},
		{"parseString", _parseString},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

int KIVOXmlParser::ElementDepth(const char* text) {
	return QXXmlDocument::ElementDepth(text);
}

bool KIVOXmlParser::ParseDocument(TiXmlDocument& document, const char* text, STLString& error) {
	return QXXmlDocument::Parse(document, text, error);
}

void KIVOXmlParser::PushDocument(KIVOLuaProtectedStep& step, KIVOLuaState& state, const char* text) {
	STLString error;
	if (PushRootTable(step, state, text, error)) return;
	step.Run([&state, &error] {
		state.Push();
		state.Push(error.c_str());
		return 2;
	});
}

namespace {

// An element's fields, known before its table is made. Tables of up to two
// fields are made at their size: filled in the same order they end with
// the slots growing would have given them, so next visits them alike. An
// element's own table is made at its size too: its keys are always these
// four, and for each mix of them the slots come out as they grew before.
struct ElementFields {
	int count = 1;
	int attributes = 0;
	const TiXmlText* text = nullptr;
};

int PresetSize(int fields) {
	return fields <= 2 ? fields : 0;
}

using NamedChild = std::pair<const char*, const TiXmlElement*>;

// Children by name, those of one name in document order. Most elements have
// a few children, sorted in place; std::stable_sort takes a buffer each time.
void SortByName(std::vector<NamedChild>::iterator first, std::vector<NamedChild>::iterator last) {
	const auto before = [](const NamedChild& a, const NamedChild& b) { return strcmp(a.first, b.first) < 0; };
	if (last - first > 16) {
		std::stable_sort(first, last, before);
		return;
	}
	for (auto i = first; i != last; ++i) {
		const NamedChild child = *i;
		auto j = i;
		for (; j != first && before(child, *(j - 1)); --j) *j = *(j - 1);
		*j = child;
	}
}

} // namespace

// The field names stay on the stack while a document is converted, so each
// field is stored without finding its name among the strings again.
struct KIVOXmlParser::Keys {
	int type;
	int attributes;
	int children;
	int value;
	// each element's children, sorted by name, a range per element level
	std::vector<NamedChild> sorted;
};

bool KIVOXmlParser::PushRootTable(KIVOLuaProtectedStep& step, KIVOLuaState& state, const char* text, STLString& error) {
	TiXmlDocument document;
	if (!ParseDocument(document, text, error)) return false;
	const TiXmlElement* root = document.RootElement();
	if (!root) return true;
	Keys keys;
	step.Run([&state, root, &keys] {
		PushElementTable(state, *root, keys);
		return 1;
	});
	return true;
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element, Keys& keys) {
	if (!lua_checkstack(state, 5)) {
		lua_pushnil(state);
		return false;
	}
	keys.type = lua_gettop(state) + 1;
	lua_pushliteral(state, "type");
	keys.attributes = keys.type + 1;
	lua_pushliteral(state, "attributes");
	keys.children = keys.type + 2;
	lua_pushliteral(state, "children");
	keys.value = keys.type + 3;
	lua_pushliteral(state, "value");
	const bool whole = PushElementTable(state, element, 1, keys);
	lua_replace(state, keys.type);
	lua_settop(state, keys.type);
	return whole;
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element, int depth, Keys& keys) {
	// the element's table, then a field's name and table and a name and
	// list in it (or an attribute's name and value); a child's table is its own
	if (depth > MAX_DEPTH || !lua_checkstack(state, 5)) {
		lua_pushnil(state);
		return false;
	}
	ElementFields fields;
	for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
		++fields.attributes;
	}
	fields.count += fields.attributes > 0;

	// The children grouped by name: the names in byte order, each name's
	// children in document order. Scripts that walk the children table with
	// pairs see its fields in the order they were made, so that order stays.
	const size_t begin = keys.sorted.size();
	for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
		keys.sorted.emplace_back(child->Value(), child);
	}
	const size_t end = keys.sorted.size();
	int names = 0;
	if (end > begin) {
		SortByName(keys.sorted.begin() + static_cast<std::ptrdiff_t>(begin), keys.sorted.end());
		names = 1;
		for (size_t i = begin + 1; i < end; ++i) names += strcmp(keys.sorted[i].first, keys.sorted[i - 1].first) != 0;
		++fields.count;
	}
	const TiXmlNode* first = element.FirstChild();
	fields.text = first ? first->ToText() : nullptr;
	fields.count += fields.text != nullptr;

	bool whole = true;
	lua_createtable(state, 0, fields.count);
	const int table = lua_gettop(state);
	lua_pushvalue(state, keys.type);
	lua_pushstring(state, element.Value());
	lua_rawset(state, table);

	if (fields.attributes > 0) {
		lua_pushvalue(state, keys.attributes);
		lua_createtable(state, 0, PresetSize(fields.attributes));
		for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
			lua_pushstring(state, attribute->Name());
			lua_pushstring(state, attribute->Value());
			lua_rawset(state, -3);
		}
		lua_rawset(state, table);
	}

	if (names > 0) {
		lua_pushvalue(state, keys.children);
		lua_createtable(state, 0, PresetSize(names));
		for (size_t group = begin; group < end;) {
			size_t groupEnd = group + 1;
			while (groupEnd < end && strcmp(keys.sorted[groupEnd].first, keys.sorted[group].first) == 0) ++groupEnd;
			// the name first: the list is stored under it once filled
			lua_pushstring(state, keys.sorted[group].first);
			lua_createtable(state, static_cast<int>(groupEnd - group), 0);
			for (size_t i = group; i < groupEnd; ++i) {
				// the children of each child go on past this element's range
				whole = PushElementTable(state, *keys.sorted[i].second, depth + 1, keys) && whole;
				lua_rawseti(state, -2, static_cast<int>(i - group + 1));
			}
			lua_rawset(state, -3);
			group = groupEnd;
		}
		lua_rawset(state, table);
	}
	keys.sorted.resize(begin);

	if (fields.text) {
		lua_pushvalue(state, keys.value);
		lua_pushstring(state, fields.text->Value());
		lua_rawset(state, table);
	}
	return whole;
}

int KIVOXmlParser::_parseFile(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	const char* fileName = state.ReadValue<const char*>(1, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	KIVOLuaProtectedStep step(L);
	{
		std::string text;
		if (QXXmlDocument::ReadFile(fileName, text)) PushDocument(step, state, text.c_str());
	}
	return step.Return();
}

int KIVOXmlParser::_parseString(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	KIVOLuaProtectedStep step(L);
	PushDocument(step, state, state.ReadValue<const char*>(1, ""));
	return step.Return();
}
