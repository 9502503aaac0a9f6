/*
 * Turns text into a syntax tree and replays that tree to script callbacks. loadRules fills the
 * grammar, loadFile and loadString both go through Parse, which stores its result with SetTree,
 * and traverse walks the stored tree. The parser owns the tree, and since callbacks run in the
 * middle of a walk and may load new text, SetTree and Traverse share a walk counter that decides
 * when an old tree may be deleted.
 */
#include "kivo-util/KIVOParser.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/text/QXParser.h"
#include "qx-util/text/QXSyntaxNode.h"

#include <cstdint>

KIVOParser::KIVOParser() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOParser::~KIVOParser() {
	// SetTree deletes the tree or, if a walk is counted, moves it to the retired list, so the loop
	// over that list has to come after it.
	SetTree(nullptr);
	for (QXSyntaxNode* tree : mRetiredTrees) delete tree;
	mOnStartNonterminal.Reset();
	mOnEndNonterminal.Reset();
	mOnTerminal.Reset();
}

KIVOLuaClass* KIVOParser::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParser>::Get();
}

void KIVOParser::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParser>::Get()->FinishRegistration();
}

void KIVOParser::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"loadFile", _loadFile},
		{"loadRules", _loadRules},
		{"loadString", _loadString},
		{"setCallbacks", _setCallbacks},
		{"traverse", _traverse},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOParser::Parse(QXStream& stream) {
	// A new QXParser is bound to the held grammar for each parse, so the rules have to be loaded
	// before the text.
	QXParser parser;
	parser.Init(&mCgt);
	SetTree(parser.ParseStream(stream));
}

void KIVOParser::SetTree(QXSyntaxNode* root) {
	// While a walk is running, its path still points into the old tree, so the tree is set aside.
	// The walk then goes on over the old nodes, and the next traverse uses the new root.
	if (mWalks > 0 && mSyntaxTree) {
		mRetiredTrees.push_back(mSyntaxTree);
	} else {
		delete mSyntaxTree;
	}
	mSyntaxTree = root;
}

// Depth first, children in order; an explicit stack rather than recursion,
// so a deep tree (a long left-recursive list is one) cannot exhaust the
// native stack.
void KIVOParser::Traverse(const QXSyntaxNode* node) {
	if (!node) return;
	++mWalks;
	struct Visit {
		const QXSyntaxNode* node;
		uint32_t nextChild;
	};
	std::vector<Visit> path;
	path.push_back({ node, 0 });
	while (!path.empty()) {
		// This reference dies when push_back moves the vector's storage, so nextChild is advanced
		// before the push and visit is not used after it.
		Visit& visit = path.back();
		const QXSyntaxNode& current = *visit.node;
		if (!current.HasChildren()) {
			OnTerminal(current);
			path.pop_back();
			continue;
		}
		// The start is reported before any child is taken, when nextChild is still 0. For a node
		// with two terminals the calls are start, terminal, terminal, end, as nextChild goes from
		// 0 to 2. A null child is skipped but still counted, so it cannot cause a second start.
		if (visit.nextChild == 0) OnStartNonterminal(current);
		if (visit.nextChild < current.GetChildCount()) {
			const QXSyntaxNode* child = current.GetChild(visit.nextChild++);
			if (child) path.push_back({ child, 0 });
			continue;
		}
		OnEndNonterminal(current);
		path.pop_back();
	}
	// A callback may call traverse again. The inner walk brings the counter from 2 to 1 and
	// deletes nothing; only the outer one reaches 0 and frees the retired trees.
	if (--mWalks == 0) {
		for (QXSyntaxNode* tree : mRetiredTrees) delete tree;
		mRetiredTrees.clear();
	}
}

// The callback gets the node's id, then for a start or a terminal its line
// and the text given.
void KIVOParser::RunCallback(KIVOLuaMemberRef& callback, const QXSyntaxNode& node, const STLString* text) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!callback || !runtime || !runtime->IsOpen()) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!callback.PushValue(state)) return;
	state.Push(node.GetID());
	// A null pointer, not an empty string, selects the short form: an end passes the id alone,
	// while a terminal with empty text still passes three arguments.
	if (!text) {
		state.ProtectedCall(1, 0);
		return;
	}
	state.Push(node.GetLine());
	state.Push(text->data(), text->size());
	state.ProtectedCall(3, 0);
}

void KIVOParser::OnStartNonterminal(const QXSyntaxNode& node) {
	const STLString name = node.GetName();
	RunCallback(mOnStartNonterminal, node, &name);
}

void KIVOParser::OnEndNonterminal(const QXSyntaxNode& node) {
	RunCallback(mOnEndNonterminal, node, nullptr);
}

void KIVOParser::OnTerminal(const QXSyntaxNode& node) {
	const STLString text = node.GetTokenText();
	RunCallback(mOnTerminal, node, &text);
}

int KIVOParser::_loadFile(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParser* self = KIVOLogMgr::LuaSetup<KIVOParser>(state, "US");
	if (!self) return 0;
	const char* fileName = state.ReadValue<const char*>(2, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	QXFileStream file;
	// A file that is missing or cannot be opened leaves the previous tree in place, unlike a
	// failed parse, which replaces it with none.
	if (!file.OpenForRead(fileName)) return 0;
	self->Parse(file);
	return 0;
}

int KIVOParser::_loadRules(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParser* self = KIVOLogMgr::LuaSetup<KIVOParser>(state, "US");
	if (!self) return 0;
	const char* fileName = state.ReadValue<const char*>(2, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	self->LoadRules(fileName);
	return 0;
}

int KIVOParser::_loadString(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParser* self = KIVOLogMgr::LuaSetup<KIVOParser>(state, "US");
	if (!self) return 0;
	size_t length = 0;
	const char* text = lua_tolstring(L, 2, &length);
	if (!text || length > UINT32_MAX) {
		// nothing a 32-bit stream can carry: as input the grammar rejects
		self->SetTree(nullptr);
		return 0;
	}
	// the stream only reads: the string's own bytes, not a copy
	QXByteStream stream;
	// The bytes belong to the Lua string at index 2, which stays on the stack during the call and
	// so outlives the stream. The length comes from Lua, so zero bytes inside the string count as
	// input.
	stream.SetBuffer(const_cast<char*>(text), static_cast<uint32_t>(length), static_cast<uint32_t>(length));
	self->Parse(stream);
	return 0;
}

int KIVOParser::_setCallbacks(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParser* self = KIVOLogMgr::LuaSetup<KIVOParser>(state, "U");
	if (!self) return 0;
	KIVOLuaMemberRef* callbacks[] = { &self->mOnStartNonterminal, &self->mOnEndNonterminal, &self->mOnTerminal };
	for (int i = 0; i < 3; ++i) {
		// Arguments 2, 3 and 4 go to start, end and terminal. The reset comes first, so nil or a
		// left-out argument removes the callback set earlier.
		callbacks[i]->Reset();
		if (!lua_isnoneornil(L, i + 2)) callbacks[i]->Capture(*self, state, i + 2);
	}
	return 0;
}

int KIVOParser::_traverse(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParser* self = KIVOLogMgr::LuaSetup<KIVOParser>(state, "U");
	if (!self) return 0;
	self->Traverse(self->mSyntaxTree);
	return 0;
}
