#include "qx-util/text/QXSyntaxNode.h"

#include <vector>

QXSyntaxNode::~QXSyntaxNode() {
	// A left-recursive list of n items is a tree n deep: take the children
	// apart level by level so each delete finds a node with none left.
	std::vector<QXSyntaxNode*> pending;
	for (uint32_t i = 0; i < mChildren.Size(); ++i) pending.push_back(mChildren.Elem(i));
	mChildren.Clear();

	while (!pending.empty()) {
		QXSyntaxNode* node = pending.back();
		pending.pop_back();
		if (!node) continue;
		for (uint32_t i = 0; i < node->mChildren.Size(); ++i) pending.push_back(node->mChildren.Elem(i));
		node->mChildren.Clear();
		delete node;
	}
}

QXSyntaxNode* QXSyntaxNode::GetChild(uint32_t index) const {
	if (index >= mChildren.Size()) return nullptr;
	return mChildren.Elem(index);
}
