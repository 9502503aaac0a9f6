#include "kivo-util/KIVOXmlParser.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXXmlDocument.h"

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

int KIVOXmlParser::PushDocument(KIVOLuaState& state, const char* text) {
	TiXmlDocument document;
	STLString error;
	if (!ParseDocument(document, text, error)) {
		state.Push();
		state.Push(error.c_str());
		return 2;
	}
	const TiXmlElement* root = document.RootElement();
	if (!root) return 0;
	PushElementTable(state, *root);
	return 1;
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element) {
	return PushElementTable(state, element, 1);
}

bool KIVOXmlParser::PushElementTable(KIVOLuaState& state, const TiXmlElement& element, int depth) {
	// the element's table, its children table, a list and a child's table
	if (depth > MAX_DEPTH || !lua_checkstack(state, 4)) {
		lua_pushnil(state);
		return false;
	}
	bool whole = true;
	lua_newtable(state);
	state.SetField(-1, "type", element.Value());

	if (const TiXmlAttribute* attribute = element.FirstAttribute()) {
		lua_newtable(state);
		for (; attribute; attribute = attribute->Next()) state.SetField(-1, attribute->Name(), attribute->Value());
		lua_setfield(state, -2, "attributes");
	}

	// The children grouped by name: the names in byte order, each name's
	// children in document order. Scripts that walk the children table with
	// pairs see its fields in the order they were made, so that order stays.
	std::vector<std::pair<const char*, const TiXmlElement*>> children;
	for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
		children.emplace_back(child->Value(), child);
	}
	std::stable_sort(children.begin(), children.end(),
		[](const auto& a, const auto& b) { return strcmp(a.first, b.first) < 0; });
	if (!children.empty()) {
		lua_newtable(state);
		for (size_t first = 0; first < children.size();) {
			size_t end = first + 1;
			while (end < children.size() && strcmp(children[end].first, children[first].first) == 0) ++end;
			// a list only: sized up front, its fields read as before
			lua_createtable(state, static_cast<int>(end - first), 0);
			for (size_t i = first; i < end; ++i) {
				whole = PushElementTable(state, *children[i].second, depth + 1) && whole;
				lua_rawseti(state, -2, static_cast<int>(i - first + 1));
			}
			lua_setfield(state, -2, children[first].first);
			first = end;
		}
		lua_setfield(state, -2, "children");
	}

	const TiXmlNode* first = element.FirstChild();
	if (first && first->ToText()) state.SetField(-1, "value", first->Value());
	return whole;
}

int KIVOXmlParser::_parseFile(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	const char* fileName = state.ReadValue<const char*>(1, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	std::string text;
	if (!QXXmlDocument::ReadFile(fileName, text)) return 0;
	return PushDocument(state, text.c_str());
}

int KIVOXmlParser::_parseString(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "S", true)) return 0;
	return PushDocument(state, state.ReadValue<const char*>(1, ""));
}
