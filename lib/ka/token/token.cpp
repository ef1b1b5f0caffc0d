#include "lib/ka/token/token.h"

#include <array>

#include "lib/ka/token/unicode.h"

namespace token {

namespace {

constexpr std::array<std::string_view, NumTokens> makeNames() {
  std::array<std::string_view, NumTokens> n{};
  n[ILLEGAL] = "ILLEGAL";
  n[EOF_] = "EOF";
  n[COMMENT] = "COMMENT";
  n[IDENT] = "IDENT";
  n[INT] = "INT";
  n[FLOAT] = "FLOAT";
  n[IMAG] = "IMAG";
  n[CHAR] = "CHAR";
  n[STRING] = "STRING";
  n[ADD] = "+";
  n[SUB] = "-";
  n[MUL] = "*";
  n[QUO] = "/";
  n[REM] = "%";
  n[AND] = "&";
  n[OR] = "|";
  n[XOR] = "^";
  n[SHL] = "<<";
  n[SHR] = ">>";
  n[AND_NOT] = "&^";
  n[ADD_ASSIGN] = "+=";
  n[SUB_ASSIGN] = "-=";
  n[MUL_ASSIGN] = "*=";
  n[QUO_ASSIGN] = "/=";
  n[REM_ASSIGN] = "%=";
  n[AND_ASSIGN] = "&=";
  n[OR_ASSIGN] = "|=";
  n[XOR_ASSIGN] = "^=";
  n[SHL_ASSIGN] = "<<=";
  n[SHR_ASSIGN] = ">>=";
  n[AND_NOT_ASSIGN] = "&^=";
  n[LAND] = "&&";
  n[LOR] = "||";
  n[ARROW] = "<-";
  n[INC] = "++";
  n[DEC] = "--";
  n[EQL] = "==";
  n[LSS] = "<";
  n[GTR] = ">";
  n[ASSIGN] = "=";
  n[NOT] = "!";
  n[NEQ] = "!=";
  n[LEQ] = "<=";
  n[GEQ] = ">=";
  n[DEFINE] = ":=";
  n[ELLIPSIS] = "...";
  n[LPAREN] = "(";
  n[LBRACK] = "[";
  n[LBRACE] = "{";
  n[COMMA] = ",";
  n[PERIOD] = ".";
  n[RPAREN] = ")";
  n[RBRACK] = "]";
  n[RBRACE] = "}";
  n[SEMICOLON] = ";";
  n[COLON] = ":";
  n[BREAK] = "break";
  n[CASE] = "case";
  n[CHAN] = "chan";
  n[CONST] = "const";
  n[CONTINUE] = "continue";
  n[DEFAULT] = "default";
  n[DEFER] = "defer";
  n[ELSE] = "else";
  n[FALLTHROUGH] = "fallthrough";
  n[FOR] = "for";
  n[FUNC] = "func";
  n[GO] = "go";
  n[GOTO] = "goto";
  n[IF] = "if";
  n[IMPORT] = "import";
  n[INTERFACE] = "interface";
  n[MAP] = "map";
  n[PACKAGE] = "package";
  n[RANGE] = "range";
  n[RETURN] = "return";
  n[SELECT] = "select";
  n[STRUCT] = "struct";
  n[SWITCH] = "switch";
  n[TYPE] = "type";
  n[VAR] = "var";
  return n;
}

constexpr auto kNames = makeNames();

// The keyword table; building it fails to compile if two keywords would
// share a slot.
constexpr std::array<internal::KeywordSlot, internal::kKeywordSlots> makeKeywordTable() {
  std::array<internal::KeywordSlot, internal::kKeywordSlots> t{};
  for (int k = keyword_beg + 1; k < keyword_end; k++) {
    std::string_view name = kNames[k];
    size_t slot = internal::keywordSlot(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(name[1]), name.size());
    if (t[slot].len != 0 || name.size() >= sizeof(t[slot].text)) throw "keyword slots collide";
    for (size_t i = 0; i < name.size(); i++) t[slot].text[i] = name[i];
    t[slot].len = static_cast<uint8_t>(name.size());
    t[slot].tok = static_cast<Token>(k);
  }
  return t;
}

}  // namespace

namespace internal {
// Constant-initialised: ready before any code runs.
constinit const std::array<KeywordSlot, kKeywordSlots> keywordTable = makeKeywordTable();
}  // namespace internal

std::string_view String(Token tok) {
  if (tok < NumTokens && !kNames[tok].empty()) return kNames[tok];
  return "token(?)";
}

bool IsKeywordName(std::string_view name) { return Lookup(name) != IDENT; }

bool IsIdentifier(std::string_view name) {
  if (name.empty() || IsKeywordName(name)) return false;
  size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    int size = 0;
    char32_t r = DecodeRune(name.substr(i), &size);
    if (r == RuneError && size == 1) return false;
    if (!(IsLetter(r) || r == '_' || (!first && IsDigit(r)))) return false;
    first = false;
    i += size;
  }
  return true;
}

bool IsExported(std::string_view name) {
  int size = 0;
  char32_t r = DecodeRune(name, &size);
  return IsUpper(r);
}

}  // namespace token
