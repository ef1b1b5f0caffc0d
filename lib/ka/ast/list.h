// List: the child lists of syntax tree nodes, an array in the arena of the
// tree. It offers the part of std::vector the tree's users need; elements
// are pointers or other trivially copyable values.
//
// A list knows its arena (given by the node's constructor), so growing it
// needs nothing more than push_back or insert. Outgrown arrays stay in the
// arena until the tree dies; the parser builds lists at their final size,
// so that happens only to lists a fix extends. Copying a list copies its
// elements into a new array, as for a vector; moving hands the array over.
// No destructor runs: a list is trivially destructible, like the nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "lib/ka/ast/arena.h"

namespace ast {

template <typename T>
class List {
  static_assert(std::is_trivially_copyable_v<T>, "a List holds trivially copyable values");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = size_t;

  List() = default;
  explicit List(Arena* arena) : arena_(arena) {}
  // A list of n elements from src, in the arena.
  List(Arena* arena, const T* src, size_t n) : arena_(arena) { assign(src, src + n); }

  List(const List& o) : arena_(o.arena_) { assign(o.begin(), o.end()); }
  List(List&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_), arena_(o.arena_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  List& operator=(const List& o) {
    if (this != &o) {
      if (arena_ == nullptr) arena_ = o.arena_;
      assign(o.begin(), o.end());
    }
    return *this;
  }
  List& operator=(List&& o) noexcept {
    if (this != &o) {
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      if (arena_ == nullptr) arena_ = o.arena_;
      o.data_ = nullptr;
      o.size_ = o.cap_ = 0;
    }
    return *this;
  }
  List& operator=(std::initializer_list<T> il) {
    assign(il.begin(), il.end());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  // at is operator[] with the index checked: out of range is a
  // programming error and aborts.
  T& at(size_t i) { return data_[checked(i)]; }
  const T& at(size_t i) const { return data_[checked(i)]; }
  T& front() { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }

  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > cap_) regrow(n);
  }

  void push_back(T v) {
    if (size_ == cap_) regrow(grown(size_ + 1));
    data_[size_++] = v;
  }
  void pop_back() { size_--; }
  // appendSlots adds n elements at the end, left for the caller to write,
  // and returns the first of them. The array grows to the exact size, for
  // a list made once at its final size.
  T* appendSlots(size_t n) {
    if (size_ + n > cap_) regrow(size_ + n);
    T* p = data_ + size_;
    size_ += static_cast<uint32_t>(n);
    return p;
  }

  T* insert(const T* pos, T v) { return insert(pos, &v, &v + 1); }
  // Inserts [first, last), which may not lie in this list.
  template <typename It>
  T* insert(const T* pos, It first, It last) {
    size_t at = static_cast<size_t>(pos - data_);
    size_t n = static_cast<size_t>(last - first);
    if (n == 0) return data_ + at;
    if (size_ + n > cap_) regrow(grown(size_ + n));
    std::memmove(data_ + at + n, data_ + at, (size_ - at) * sizeof(T));
    T* dst = data_ + at;
    for (It it = first; it != last; ++it) *dst++ = *it;
    size_ += static_cast<uint32_t>(n);
    return data_ + at;
  }

  T* erase(const T* pos) { return erase(pos, pos + 1); }
  T* erase(const T* first, const T* last) {
    size_t at = static_cast<size_t>(first - data_);
    size_t n = static_cast<size_t>(last - first);
    // (An empty list may have no array at all.)
    if (n == 0) return data_ + at;
    std::memmove(data_ + at, data_ + at + n, (size_ - at - n) * sizeof(T));
    size_ -= static_cast<uint32_t>(n);
    return data_ + at;
  }

  template <typename It>
  void assign(It first, It last) {
    size_t n = static_cast<size_t>(last - first);
    if (n > cap_) {
      // A fresh array: the old one may be where first points.
      T* p = allocate(n);
      T* dst = p;
      for (It it = first; it != last; ++it) *dst++ = *it;
      data_ = p;
      cap_ = static_cast<uint32_t>(n);
    } else {
      T* dst = data_;
      for (It it = first; it != last; ++it) *dst++ = *it;
    }
    size_ = static_cast<uint32_t>(n);
  }

  friend bool operator==(const List& a, const List& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; i++) {
      if (!(a.data_[i] == b.data_[i])) return false;
    }
    return true;
  }

 private:
  size_t checked(size_t i) const {
    if (i >= size_) {
      std::fprintf(stderr, "ast: list index %zu out of range (size %u)\n", i, size_);
      std::abort();
    }
    return i;
  }
  size_t grown(size_t need) const {
    size_t n = cap_ < 4 ? 4 : size_t(cap_) * 2;
    return n < need ? need : n;
  }
  T* allocate(size_t n) {
    if (arena_ == nullptr) {
      // Every list of a tree is made by its node's constructor with the
      // tree's arena; one without is a programming error.
      std::fprintf(stderr, "ast: list without an arena\n");
      std::abort();
    }
    if (n > UINT32_MAX) {
      std::fprintf(stderr, "ast: list too long\n");
      std::abort();
    }
    return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
  }
  void regrow(size_t n) {
    T* p = allocate(n);
    if (size_ != 0) std::memcpy(p, data_, size_ * sizeof(T));
    data_ = p;
    cap_ = static_cast<uint32_t>(n);
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t cap_ = 0;
  Arena* arena_ = nullptr;
};

}  // namespace ast
