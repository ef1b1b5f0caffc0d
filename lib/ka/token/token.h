// Lexical tokens of Ka source and the position type shared by the scanner,
// the syntax tree and the printer. Positions themselves are resolved by the
// position table in position.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace token {

// Pos is a compact source position: an offset into the position table's
// range of a file (see FileSet). NoPos means "no position".
using Pos = int32_t;
inline constexpr Pos NoPos = 0;
inline bool IsValid(Pos p) { return p != NoPos; }

// Token is the kind of a lexical token. The groups (literals, operators,
// keywords) are contiguous so that the predicates below are range checks.
enum Token : uint8_t {
  ILLEGAL,
  EOF_,  // end of input; printed "EOF"
  COMMENT,

  literal_beg,
  IDENT,   // main
  INT,     // 12345
  FLOAT,   // 123.45
  IMAG,    // 123.45i
  CHAR,    // 'a'
  STRING,  // "abc"
  literal_end,

  operator_beg,
  ADD,      // +
  SUB,      // -
  MUL,      // *
  QUO,      // /
  REM,      // %
  AND,      // &
  OR,       // |
  XOR,      // ^
  SHL,      // <<
  SHR,      // >>
  AND_NOT,  // &^

  ADD_ASSIGN,      // +=
  SUB_ASSIGN,      // -=
  MUL_ASSIGN,      // *=
  QUO_ASSIGN,      // /=
  REM_ASSIGN,      // %=
  AND_ASSIGN,      // &=
  OR_ASSIGN,       // |=
  XOR_ASSIGN,      // ^=
  SHL_ASSIGN,      // <<=
  SHR_ASSIGN,      // >>=
  AND_NOT_ASSIGN,  // &^=

  LAND,   // &&
  LOR,    // ||
  ARROW,  // <-
  INC,    // ++
  DEC,    // --

  EQL,     // ==
  LSS,     // <
  GTR,     // >
  ASSIGN,  // =
  NOT,     // !

  NEQ,       // !=
  LEQ,       // <=
  GEQ,       // >=
  DEFINE,    // :=
  ELLIPSIS,  // ...

  LPAREN,  // (
  LBRACK,  // [
  LBRACE,  // {
  COMMA,   // ,
  PERIOD,  // .

  RPAREN,     // )
  RBRACK,     // ]
  RBRACE,     // }
  SEMICOLON,  // ;
  COLON,      // :
  operator_end,

  keyword_beg,
  BREAK,
  CASE,
  CHAN,
  CONST,
  CONTINUE,

  DEFAULT,
  DEFER,
  ELSE,
  FALLTHROUGH,
  FOR,

  FUNC,
  GO,
  GOTO,
  IF,
  IMPORT,

  INTERFACE,
  MAP,
  PACKAGE,
  RANGE,
  RETURN,

  SELECT,
  STRUCT,
  SWITCH,
  TYPE,
  VAR,
  keyword_end,

  NumTokens
};

// String returns the token's text: the operator or keyword itself
// ("+", "func"), or the kind's name for the others ("IDENT", "EOF").
std::string_view String(Token tok);

// Binary-operator precedences. LowestPrec is that of non-operators; unary
// operators bind tighter than every binary one.
inline constexpr int LowestPrec = 0;
inline constexpr int UnaryPrec = 6;
inline constexpr int HighestPrec = 7;

// Precedence of tok as a binary operator, LowestPrec if it is none.
constexpr int Precedence(Token tok) {
  switch (tok) {
    case LOR:
      return 1;
    case LAND:
      return 2;
    case EQL:
    case NEQ:
    case LSS:
    case LEQ:
    case GTR:
    case GEQ:
      return 3;
    case ADD:
    case SUB:
    case OR:
    case XOR:
      return 4;
    case MUL:
    case QUO:
    case REM:
    case SHL:
    case SHR:
    case AND:
    case AND_NOT:
      return 5;
    default:
      return LowestPrec;
  }
}

// Lookup maps an identifier to its keyword token, or IDENT. It is one
// table look-up: the keywords hash without collision on their first two
// bytes and length, so a name is a keyword only if it equals the one
// keyword in its slot.
inline Token Lookup(std::string_view ident);

inline bool IsLiteral(Token t) { return literal_beg < t && t < literal_end; }
inline bool IsOperator(Token t) { return operator_beg < t && t < operator_end; }
inline bool IsKeyword(Token t) { return keyword_beg < t && t < keyword_end; }

// IsKeywordName reports whether name is a keyword; IsIdentifier whether it
// is a valid identifier that is not a keyword.
bool IsKeywordName(std::string_view name);
bool IsIdentifier(std::string_view name);
// IsExported reports whether name starts with an upper-case letter.
bool IsExported(std::string_view name);

namespace internal {
struct alignas(16) KeywordSlot {
  char text[12];  // the keyword, NUL-padded; empty for a free slot
  uint8_t len;
  Token tok;
};
inline constexpr size_t kKeywordSlots = 64;
inline constexpr size_t kMaxKeywordLen = 11;
inline constexpr size_t keywordSlot(unsigned char c0, unsigned char c1, size_t n) {
  return (c0 + 4u * c1 + 6u * n) & (kKeywordSlots - 1);
}
extern const std::array<KeywordSlot, kKeywordSlots> keywordTable;
}  // namespace internal

inline Token Lookup(std::string_view s) {
  size_t n = s.size();
  if (n < 2 || n > internal::kMaxKeywordLen) return IDENT;
  const char* p = s.data();
  const internal::KeywordSlot& k =
      internal::keywordTable[internal::keywordSlot(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]), n)];
  if (k.len != n || k.text[0] != p[0] || k.text[1] != p[1]) return IDENT;
  for (size_t i = 2; i < n; i++) {
    if (k.text[i] != p[i]) return IDENT;
  }
  return k.tok;
}

}  // namespace token
