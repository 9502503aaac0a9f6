#ifndef KIVO_PARSER_H
#define KIVO_PARSER_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "qx-util/text/QXCgt.h"

#include <vector>

class QXStream;
class QXSyntaxNode;

// Parses text with a compiled grammar table chosen by the script and walks
// the syntax tree, reporting nonterminals and terminals to three callbacks.
class KIVOParser : public virtual KIVOLuaObject {
public:
	KIVOParser();
	~KIVOParser() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParser"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void LoadRules(const char* fileName) { mCgt.Load(fileName); }
	// Parses the whole stream with the held grammar; the tree becomes the
	// result, none when the input does not fit the grammar.
	void Parse(QXStream& stream);
	// Deletes the held tree and holds the given one (which may be null).
	void SetTree(QXSyntaxNode* root);
	const QXSyntaxNode* GetTree() const { return mSyntaxTree; }
	void Traverse(const QXSyntaxNode* node);

	const QXCgt& GetCgt() const { return mCgt; }

private:
	void OnStartNonterminal(const QXSyntaxNode& node);
	void OnEndNonterminal(const QXSyntaxNode& node);
	void OnTerminal(const QXSyntaxNode& node);
	void RunCallback(KIVOLuaMemberRef& callback, const QXSyntaxNode& node, const STLString* text);

	static int _loadFile(lua_State* L);
	static int _loadRules(lua_State* L);
	static int _loadString(lua_State* L);
	static int _setCallbacks(lua_State* L);
	static int _traverse(lua_State* L);

	QXCgt mCgt;
	QXSyntaxNode* mSyntaxTree = nullptr;
	KIVOLuaMemberRef mOnStartNonterminal;
	KIVOLuaMemberRef mOnEndNonterminal;
	KIVOLuaMemberRef mOnTerminal;
	// A callback may replace the tree that is being walked: such a tree is
	// kept here until the outermost walk is over.
	int mWalks = 0;
	std::vector<QXSyntaxNode*> mRetiredTrees;
};

#endif
