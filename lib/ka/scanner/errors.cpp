#include "lib/ka/scanner/errors.h"

#include <algorithm>
#include <tuple>

namespace scanner {

std::string Error::String() const {
  if (!Pos.Filename.empty() || Pos.IsValid()) return Pos.String() + ": " + Msg;
  return Msg;
}

void ErrorList::Sort() {
  std::stable_sort(List.begin(), List.end(), [](const Error& a, const Error& b) {
    return std::tie(a.Pos.Filename, a.Pos.Line, a.Pos.Column, a.Msg) <
           std::tie(b.Pos.Filename, b.Pos.Line, b.Pos.Column, b.Msg);
  });
}

void ErrorList::RemoveMultiples() {
  Sort();
  std::vector<Error> kept;
  const Error* last = nullptr;
  for (const Error& e : List) {
    if (last == nullptr || e.Pos.Filename != last->Pos.Filename || e.Pos.Line != last->Pos.Line) {
      kept.push_back(e);
      last = &kept.back();
    }
  }
  List = std::move(kept);
}

std::string ErrorList::Message() const {
  if (List.empty()) return "no errors";
  std::string s = List.front().String();
  if (List.size() > 1) s += " (and " + std::to_string(List.size() - 1) + " more errors)";
  return s;
}

errors::Error ErrorList::Err() const {
  if (List.empty()) return errors::Error();
  auto copy = std::make_shared<ErrorList>();
  copy->List = List;
  return errors::WithDetail(Message(), std::move(copy));
}

std::string FormatError(const errors::Error& err) {
  if (!err) return "";
  std::string out;
  if (const ErrorList* list = err.as<ErrorList>()) {
    for (const Error& e : list->List) {
      out += e.String();
      out += '\n';
    }
    return out;
  }
  out = err.message();
  out += '\n';
  return out;
}

void PrintError(std::FILE* w, const errors::Error& err) {
  std::string s = FormatError(err);
  std::fwrite(s.data(), 1, s.size(), w);
}

}  // namespace scanner
