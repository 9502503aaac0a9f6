#include "qx-util/text/QXParser.h"

#include "qx-base/QXAssert.h"
#include "qx-util/streams/QXLexStream.h"
#include "qx-util/text/QXSyntaxNode.h"

#include <cstdio>
#include <cstring>

namespace {

bool SetContains(const QXCgtCharSet& set, uint8_t byte) {
	// Sets never hold a zero byte, so the 0 read at the end of input matches none.
	return byte != 0 && memchr(set.mCharacters.data(), byte, set.mCharacters.size()) != nullptr;
}

} // namespace

QXParser::~QXParser() {
	ReleaseStack();
}

void QXParser::Init(QXCgt* cgt, const char* errorSymbolName) {
	mCGT = cgt;
	mHasErrorSymbol = false;
	mErrorSymbol = 0;
	if (!cgt || !errorSymbolName) return;
	const QXCgtSymbol* symbol = cgt->FindSymbol(errorSymbolName);
	if (!symbol) return;
	mErrorSymbol = static_cast<uint16_t>(symbol - cgt->mSymbolTable.Data());
	mHasErrorSymbol = true;
}

QXSyntaxNode* QXParser::ParseStream(QXStream& stream) {
	QXLexStream lexStream;
	lexStream.SetStream(&stream);
	return Parse(lexStream, false);
}

QXSyntaxNode* QXParser::Parse(QXLexStream& stream, bool trim) {
	ReleaseStack();
	// Everything below indexes the tables unchecked; a grammar that was
	// refused at load is empty and fails here.
	if (!mCGT || !mCGT->IsConsistent()) return nullptr;

	QXDfaToken start;
	start.mSymbol = mCGT->mSymbolTable.Elem(mCGT->mStartSymbol);
	start.mState = mCGT->mInitialLALRState;
	mTokenStack.push_back(start);
	mState = mCGT->mInitialLALRState;
	ForgetMoments();
	mEndTurnedToError = false;
	bool inComment = false;

	QXDfaToken token;
	RetrieveToken(&token, stream);
	for (;;) {
		const uint16_t kind = token.mSymbol.mKind;

		if (inComment) {
			// Comments do not nest: the first comment end closes, and input
			// that ends inside a comment is unfinished.
			if (kind == QXCgtSymbol::KIND_END_OF_INPUT) break;
			if (kind == QXCgtSymbol::KIND_COMMENT_END) inComment = false;
			RetrieveToken(&token, stream);
			continue;
		}

		switch (kind) {
		case QXCgtSymbol::KIND_NONTERMINAL:
		case QXCgtSymbol::KIND_TERMINAL:
		case QXCgtSymbol::KIND_END_OF_INPUT: {
			const uint32_t result = ParseToken(token, trim);
			if (result == PARSE_ERROR) {
				ReleaseStack();
				return nullptr;
			}
			if (result == PARSE_SHIFTED || result == PARSE_PUSHED) RetrieveToken(&token, stream);
			if (result != PARSE_ACCEPTED) continue;

			QXSyntaxNode* root = mTokenStack.back().mNode;
			mTokenStack.back().mNode = nullptr;
			mTokenStack.pop_back();
			if (mTokenStack.size() != 1) {
				// accepted with more than the start token left: the table is wrong
				delete root;
				ReleaseStack();
				return nullptr;
			}
			ReleaseStack();
			return root;
		}
		case QXCgtSymbol::KIND_WHITESPACE:
			RetrieveToken(&token, stream);
			continue;
		case QXCgtSymbol::KIND_COMMENT_START:
			inComment = true;
			RetrieveToken(&token, stream);
			continue;
		case QXCgtSymbol::KIND_COMMENT_LINE:
			while (!stream.AtEnd()) {
				const uint32_t before = stream.GetCursor();
				const uint8_t byte = stream.ReadByte();
				if (byte == '\n' || stream.GetCursor() == before) break;
			}
			RetrieveToken(&token, stream);
			continue;
		default:
			// unreadable input, a comment end with no comment open, or a kind
			// the tables should not hold
			break;
		}
		break;
	}
	ReleaseStack();
	return nullptr;
}

void QXParser::RetrieveToken(QXDfaToken* token, QXLexStream& stream) {
	QX_ASSERT(token);
	token->mNode = nullptr;

	if (!stream.AtEnd()) {
		const uint32_t start = stream.GetCursor();
		uint16_t dfaState = mCGT->mInitialDFAState;
		bool accepted = false;
		uint16_t acceptSymbol = 0;
		uint32_t acceptLength = 0;

		for (;;) {
			const QXDfaState& state = mCGT->mDFAStateTable.Elem(dfaState);
			const uint32_t cursor = stream.GetCursor();
			// An accepting initial state would match nothing and stall the
			// parser on the same place: only tokens of one byte or more count.
			if (state.mAccepting && cursor > start) {
				accepted = true;
				acceptSymbol = state.mAcceptSymbol;
				acceptLength = cursor - start;
			}
			const uint8_t byte = stream.ReadByte();
			if (stream.GetCursor() == cursor) break;

			bool moved = false;
			for (uint32_t i = 0; i < state.mEdges.Size(); ++i) {
				const QXDfaStateEdge& edge = state.mEdges.Elem(i);
				if (!(edge.mCharSetID < this->mCGT->mCharSetTable.Size())) continue;
				if (SetContains(mCGT->mCharSetTable.Elem(edge.mCharSetID), byte)) {
					dfaState = edge.mTarget;
					moved = true;
					break;
				}
			}
			if (!moved) break;
		}

		const uint32_t walked = stream.GetCursor() - start;
		if (accepted || walked) {
			uint32_t length = 1;
			if (accepted) {
				token->mSymbol = mCGT->mSymbolTable.Elem(acceptSymbol);
				length = acceptLength;
			} else if (mHasErrorSymbol) {
				token->mSymbol = mCGT->mSymbolTable.Elem(mErrorSymbol);
				length = walked;
			} else {
				token->mSymbol.mKind = QXCgtSymbol::KIND_ERROR;
			}

			stream.Seek(start, SEEK_SET);
			token->mLine = stream.GetLine();
			token->mText = STLString();
			for (uint32_t i = 0; i < length; ++i) token->mText.push_back(static_cast<char>(stream.ReadByte()));
			return;
		}
		// nothing could be read: a stream that cannot tell its length has ended
	}

	// The end-of-input token keeps the line of the token before it.
	token->mSymbol = mCGT->mSymbolTable.Elem(0);
	token->mSymbol.mIndex = 0;
	token->mSymbol.mKind = QXCgtSymbol::KIND_END_OF_INPUT;
	token->mText = "EOF";
}

const QXLalrAction* QXParser::FindAction(uint16_t state, uint16_t symbol) const {
	const QXLalrState& lalrState = mCGT->mLALRStateTable.Elem(state);
	for (uint32_t i = 0; i < lalrState.mActions.Size(); ++i) {
		const QXLalrAction& action = lalrState.mActions.Elem(i);
		if (action.mSymbol != symbol) continue;
		if (action.mAction < QXLalrAction::ACTION_SHIFT || action.mAction > QXLalrAction::ACTION_ACCEPT) continue;
		return &action;
	}
	return nullptr;
}

uint32_t QXParser::ParseToken(QXDfaToken& token, bool trim) {
	const QXLalrAction* action = FindAction(mState, token.mSymbol.mIndex);
	if (!action) {
		if (!mHasErrorSymbol) return PARSE_ERROR;
		if (token.mSymbol.mIndex == mErrorSymbol) return RecoverFromError();

		// The end of input can be read again and again: standing in for it
		// with the error symbol once is recovery, twice is a loop.
		if (token.mSymbol.mKind == QXCgtSymbol::KIND_END_OF_INPUT) {
			if (mEndTurnedToError) return PARSE_ERROR;
			mEndTurnedToError = true;
		}
		ForgetMoments(); // a new lookahead
		token.mSymbol = mCGT->mSymbolTable.Elem(mErrorSymbol);
		token.mText = "error";
		return PARSE_REDUCED;
	}

	switch (action->mAction) {
	case QXLalrAction::ACTION_SHIFT:
	case QXLalrAction::ACTION_GOTO:
		// A generated table accepts on the end of input; one that shifts it
		// would read it forever.
		if (token.mSymbol.mKind == QXCgtSymbol::KIND_END_OF_INPUT) return PARSE_ERROR;
		if (action->mAction == QXLalrAction::ACTION_SHIFT && token.mSymbol.mKind == QXCgtSymbol::KIND_TERMINAL) {
			QXSyntaxNode* leaf = new QXSyntaxNode;
			leaf->mID = token.mSymbol.mIndex;
			leaf->mLine = token.mLine;
			leaf->mName = token.mSymbol.mName;
			leaf->mText = token.mText;
			token.mNode = leaf;
		}
		token.mState = mState;
		mTokenStack.push_back(token);
		mState = action->mTarget;
		ForgetMoments(); // the token is taken: the next one is a new lookahead
		return action->mAction == QXLalrAction::ACTION_GOTO ? PARSE_PUSHED : PARSE_SHIFTED;
	case QXLalrAction::ACTION_REDUCE:
		return Reduce(*action, token, trim);
	default:
		return PARSE_ACCEPTED;
	}
}

uint32_t QXParser::Reduce(const QXLalrAction& action, const QXDfaToken& lookahead, bool trim) {
	const QXCgtRule& rule = mCGT->mRuleTable.Elem(action.mTarget);
	const uint32_t count = rule.mSymbols.Size();
	if (count >= mTokenStack.size()) return PARSE_ERROR; // would pop the start token

	const bool trimming = trim && count == 1
		&& mCGT->mSymbolTable.Elem(rule.mSymbols.Elem(0)).mKind == QXCgtSymbol::KIND_NONTERMINAL;

	QXDfaToken head;
	head.mSymbol = mCGT->mSymbolTable.Elem(rule.mHead);

	QXSyntaxNode* node = nullptr;
	if (trimming) {
		node = mTokenStack.back().mNode;
		mState = mTokenStack.back().mState;
		mTokenStack.back().mNode = nullptr;
		mTokenStack.pop_back();
	} else {
		node = new QXSyntaxNode;
		node->mID = action.mTarget;
		node->mName = head.mSymbol.mName;
		if (count == 0) {
			// an empty rule still shows where it stood: a leaf of the lookahead
			QXSyntaxNode* placeholder = new QXSyntaxNode;
			placeholder->mLine = lookahead.mLine;
			placeholder->mName = lookahead.mSymbol.mName;
			placeholder->mText = lookahead.mText;
			node->mLine = lookahead.mLine;
			node->mChildren.Init(1);
			node->mChildren.Elem(0) = placeholder;
		} else {
			node->mChildren.Init(count);
			for (uint32_t slot = count; slot-- > 0;) {
				node->mChildren.Elem(slot) = mTokenStack.back().mNode;
				mState = mTokenStack.back().mState;
				mTokenStack.back().mNode = nullptr;
				mTokenStack.pop_back();
			}
			const QXSyntaxNode* first = node->mChildren.Elem(0);
			node->mLine = first ? first->mLine : 0;
		}
	}
	head.mNode = node;
	head.mLine = node ? node->mLine : lookahead.mLine;
	// A crafted table can cycle through unit or empty rules without end.
	if (!NoteMoment(rule.mHead + 1u)) {
		delete node;
		return PARSE_ERROR;
	}

	const QXLalrAction* next = FindAction(mState, rule.mHead);
	if (!next || next->mAction != QXLalrAction::ACTION_GOTO) {
		delete node;
		return PARSE_ERROR;
	}
	head.mState = mState;
	mTokenStack.push_back(head);
	mState = next->mTarget;
	return PARSE_REDUCED;
}

uint32_t QXParser::RecoverFromError() {
	// Unwind to the nearest state that can take the error symbol; the start
	// token is never popped, and reaching it ends the parse.
	while (mTokenStack.size() >= 2) {
		mState = mTokenStack.back().mState;
		PopToken();
		if (!NoteMoment(0)) return PARSE_ERROR;
		if (FindAction(mState, mErrorSymbol)) return PARSE_REDUCED;
	}
	return PARSE_ERROR;
}

// A generated table never meets a moment twice; a crafted one is stopped
// within as many steps as it has states and pending gotos above a stack size.
// Pending is 0 for the error search, else the rule head's index + 1.
bool QXParser::NoteMoment(uint32_t pending) {
	const size_t height = mTokenStack.size();
	while (!mMoments.empty() && mMoments.back().mHeight > height) {
		mMomentKeys.erase(mMoments.back().mKey);
		mMoments.pop_back();
	}
	const uint64_t key = (static_cast<uint64_t>(mState) << 32) | pending;
	if (!mMomentKeys.insert(key).second) return false;
	mMoments.push_back({ height, key });
	return true;
}

void QXParser::ForgetMoments() {
	mMoments.clear();
	mMomentKeys.clear();
}

void QXParser::PopToken() {
	delete mTokenStack.back().mNode;
	mTokenStack.pop_back();
}

void QXParser::ReleaseStack() {
	while (!mTokenStack.empty()) PopToken();
}
