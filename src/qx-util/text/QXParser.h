#ifndef QX_PARSER_H
#define QX_PARSER_H

#include "qx-util/text/QXCgt.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class QXLexStream;
class QXStream;
class QXSyntaxNode;

// A token on its way through the parser. The node it names is not owned by
// the token: it belongs to the parse stack entry, or to its parent once reduced.
class QXDfaToken {
public:
	QXCgtSymbol mSymbol;
	STLString mText;
	uint16_t mState = 0; // the LALR state current when the token was pushed
	QXSyntaxNode* mNode = nullptr;
	uint32_t mLine = 0; // line of the token's first byte, from 1
};

// Turns a byte stream into a syntax tree by a compiled grammar: a tokenizer
// that walks the grammar's automaton for the longest match, and a table-driven
// LALR(1) driver that builds nodes as it reduces. One parser serves one parse.
class QXParser {
public:
	enum : uint32_t {
		PARSE_ERROR = 0,
		PARSE_SHIFTED = 1,
		PARSE_REDUCED = 2,
		PARSE_PUSHED = 3,
		PARSE_ACCEPTED = 4,
	};

	QXParser() = default;
	QXParser(const QXParser&) = delete;
	QXParser& operator=(const QXParser&) = delete;
	// Frees the subtrees that a failed parse left on the stack.
	~QXParser();

	// The grammar is borrowed. An error symbol names a terminal that error
	// recovery may stand in for unparsable input.
	void Init(QXCgt* cgt, const char* errorSymbolName = nullptr);

	// Parses the whole stream; the caller owns the returned tree. Null when
	// the input does not parse (or the grammar is empty).
	QXSyntaxNode* ParseStream(QXStream& stream);
	// With trim set, a rule whose right-hand side is one nonterminal gets no
	// node of its own: its child stands for it.
	QXSyntaxNode* Parse(QXLexStream& stream, bool trim);

	void RetrieveToken(QXDfaToken* token, QXLexStream& stream);
	uint32_t ParseToken(QXDfaToken& token, bool trim);

private:
	const QXLalrAction* FindAction(uint16_t state, uint16_t symbol) const;
	uint32_t Reduce(const QXLalrAction& action, const QXDfaToken& lookahead, bool trim);
	uint32_t RecoverFromError();
	void PopToken();
	void ReleaseStack();

	uint16_t mState = 0;
	QXCgt* mCGT = nullptr;
	std::vector<QXDfaToken> mTokenStack; // back is the top
	bool mHasErrorSymbol = false;
	uint16_t mErrorSymbol = 0;

	// Loop guard for the steps taken on one lookahead (reductions, error
	// unwinding). After every pop the next steps depend only on the state, on
	// what is pending (the goto of a rule's head, or the search for a state
	// that takes the error symbol) and on the lookahead, until the stack drops
	// below its size then. Such a moment met again, at the same or a greater
	// size with the stack never below in between, repeats for ever.
	struct Moment {
		size_t mHeight;
		uint64_t mKey; // state and what is pending
	};
	bool NoteMoment(uint32_t pending);
	void ForgetMoments();

	std::vector<Moment> mMoments; // heights never decrease towards the back
	std::unordered_set<uint64_t> mMomentKeys;
	bool mEndTurnedToError = false;
};

#endif
