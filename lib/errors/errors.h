// Error values: an operation returns its result beside an Error that is
// empty on success. Errors made by New compare equal only to copies of
// themselves, so a package can export sentinel values (EOF, a corrupt-input
// error) that callers test with ==.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace errors {

// Structured content an error may carry beside its text (a list of
// positioned errors, say); reached with Error::as<T>().
class Detail {
 public:
  virtual ~Detail() = default;
};

class Error {
 public:
  Error() = default;

  // True when this holds an error.
  explicit operator bool() const { return msg_ != nullptr; }
  bool ok() const { return msg_ == nullptr; }

  // The message text; empty for no error.
  const std::string& message() const {
    static const std::string empty;
    return msg_ ? *msg_ : empty;
  }

  // The structured content, when it is of type T; null otherwise.
  template <typename T>
  const T* as() const {
    return dynamic_cast<const T*>(detail_.get());
  }

  // Identity: two errors are equal when one is a copy of the other, or
  // when both are empty.
  friend bool operator==(const Error& a, const Error& b) { return a.msg_ == b.msg_; }

 private:
  friend Error New(std::string msg);
  friend Error WithDetail(std::string msg, std::shared_ptr<const Detail> d);
  Error(std::shared_ptr<const std::string> m, std::shared_ptr<const Detail> d)
      : msg_(std::move(m)), detail_(std::move(d)) {}
  std::shared_ptr<const std::string> msg_;
  std::shared_ptr<const Detail> detail_;
};

inline Error New(std::string msg) {
  return Error(std::make_shared<const std::string>(std::move(msg)), nullptr);
}

// An error with text msg that also carries d.
inline Error WithDetail(std::string msg, std::shared_ptr<const Detail> d) {
  return Error(std::make_shared<const std::string>(std::move(msg)), std::move(d));
}

// A result beside its error, for operations that produce a value. It must
// be looked at: a dropped Result is a dropped error. Some operations give
// both at once: a read that stops short says how far it got and why.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error err;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT: implicit on purpose
  Result(Error e) : err(std::move(e)) {}  // NOLINT
  Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}
  explicit operator bool() const { return !err; }
};

}  // namespace errors
