// Lexical tokens of Ka source and the position type shared by the scanner,
// the syntax tree and the printer. Positions themselves are resolved by the
// position table in position.h.
#pragma once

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
int Precedence(Token tok);

// Lookup maps an identifier to its keyword token, or IDENT.
Token Lookup(std::string_view ident);

inline bool IsLiteral(Token t) { return literal_beg < t && t < literal_end; }
inline bool IsOperator(Token t) { return operator_beg < t && t < operator_end; }
inline bool IsKeyword(Token t) { return keyword_beg < t && t < keyword_end; }

// IsKeywordName reports whether name is a keyword; IsIdentifier whether it
// is a valid identifier that is not a keyword.
bool IsKeywordName(std::string_view name);
bool IsIdentifier(std::string_view name);
// IsExported reports whether name starts with an upper-case letter.
bool IsExported(std::string_view name);

}  // namespace token
