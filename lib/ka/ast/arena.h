// Arena: bump allocation for the nodes of one syntax tree. Objects are
// constructed in place and destroyed together, in reverse order of
// creation, when the arena goes away; there is no freeing of single
// objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ast {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Clear(); }

  // New constructs a T in the arena. Objects with a non-trivial destructor
  // are destroyed when the arena is.
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    void* p = Allocate(sizeof(T), alignof(T));
    T* obj = ::new (p) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      addDtor(obj, [](void* o) { static_cast<T*>(o)->~T(); });
    }
    return obj;
  }

  // Copy keeps a copy of s for the arena's lifetime.
  std::string_view Copy(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(Allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }

  // Reserve makes the next chunk at least n bytes, so a parse that knows
  // its input size allocates few chunks.
  void Reserve(size_t n) {
    if (static_cast<size_t>(end_ - cur_) < n) next_ = n > next_ ? n : next_;
  }

  // Bytes allocated from the system so far.
  size_t Footprint() const { return footprint_; }

  void* Allocate(size_t size, size_t align) {
    uintptr_t c = reinterpret_cast<uintptr_t>(cur_);
    uintptr_t a = (c + align - 1) & ~(uintptr_t(align) - 1);
    if (cur_ == nullptr || a + size > reinterpret_cast<uintptr_t>(end_)) {
      grow(size + align);
      c = reinterpret_cast<uintptr_t>(cur_);
      a = (c + align - 1) & ~(uintptr_t(align) - 1);
    }
    cur_ = reinterpret_cast<char*>(a + size);
    return reinterpret_cast<void*>(a);
  }

  void Clear() {
    // Destroy in reverse order of creation; the blocks live in the chunks.
    for (DtorBlock* b = dtors_; b != nullptr; b = b->prev) {
      for (int i = b->n; i > 0; i--) b->items[i - 1].fn(b->items[i - 1].obj);
    }
    dtors_ = nullptr;
    for (size_t i = chunks_.size(); i > 0; i--) std::free(chunks_[i - 1]);
    chunks_.clear();
    cur_ = end_ = nullptr;
    footprint_ = 0;
  }

 private:
  struct Dtor {
    void* obj;
    void (*fn)(void*);
  };
  // The destructors to run, in blocks allocated from the arena itself, so
  // that registering one never moves the others.
  struct DtorBlock {
    static constexpr int kSize = 254;
    DtorBlock* prev;
    int n;
    Dtor items[kSize];
  };

  void addDtor(void* obj, void (*fn)(void*)) {
    if (dtors_ == nullptr || dtors_->n == DtorBlock::kSize) {
      auto* b = static_cast<DtorBlock*>(Allocate(sizeof(DtorBlock), alignof(DtorBlock)));
      b->prev = dtors_;
      b->n = 0;
      dtors_ = b;
    }
    dtors_->items[dtors_->n++] = {obj, fn};
  }

  void grow(size_t need) {
    size_t n = next_;
    if (n < need) n = need;
    char* p = static_cast<char*>(std::malloc(n));
    if (p == nullptr) throw std::bad_alloc();
    chunks_.push_back(p);
    cur_ = p;
    end_ = p + n;
    footprint_ += n;
    if (next_ < (size_t(1) << 20)) next_ *= 2;
  }

  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t next_ = 4096;
  size_t footprint_ = 0;
  std::vector<char*> chunks_;
  DtorBlock* dtors_ = nullptr;
};

}  // namespace ast
