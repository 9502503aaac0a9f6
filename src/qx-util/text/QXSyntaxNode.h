#ifndef QX_SYNTAX_NODE_H
#define QX_SYNTAX_NODE_H

#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

// A node of the tree the grammar-driven parser builds: a leaf for a shifted
// terminal, an inner node for each reduction. A node owns its children.
class QXSyntaxNode {
public:
	QXSyntaxNode() = default;
	QXSyntaxNode(const QXSyntaxNode&) = delete;
	QXSyntaxNode& operator=(const QXSyntaxNode&) = delete;
	// Frees the whole subtree without recursing, however deep it is.
	~QXSyntaxNode();

	uint16_t GetID() const { return mID; }
	uint32_t GetLine() const { return mLine; }
	STLString GetName() const { return mName; }
	STLString GetTokenText() const { return mText; }
	uint32_t GetChildCount() const { return mChildren.Size(); }
	QXSyntaxNode* GetChild(uint32_t index) const;
	bool HasChildren() const { return mChildren.Size() != 0; }

	uint16_t mID = 0; // a leaf's terminal symbol, a reduction's rule
	uint32_t mLine = 0;
	STLString mName;
	STLString mText;
	QXLeanArray<QXSyntaxNode*> mChildren;
};

#endif
