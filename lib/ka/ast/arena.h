// Arena: bump allocation for the nodes of one syntax tree. Objects are
// constructed in place and destroyed together when the arena goes away;
// there is no freeing of single objects.
//
// Objects with a destructor are kept in slabs of their own type, so the
// arena can destroy them by walking the slabs, without a record per object.
// Destruction therefore runs type by type, not in order of creation:
// destructors must not touch other objects of the arena (node destructors
// only free their own strings and vectors).
#pragma once

#include <atomic>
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
    if constexpr (std::is_trivially_destructible_v<T>) {
      void* p = Allocate(sizeof(T), alignof(T));
      // Nodes with lists take the arena their lists grow in.
      if constexpr (std::is_constructible_v<T, Arena*, Args...>) {
        return ::new (p) T(this, std::forward<Args>(args)...);
      } else {
        return ::new (p) T(std::forward<Args>(args)...);
      }
    } else {
      Pool& pool = poolFor<T>();
      Slab* s = pool.slab;
      if (s == nullptr || s->n == s->cap) s = newSlab<T>(pool);
      void* p = slabData<T>(s) + size_t(s->n) * sizeof(T);
      T* obj = ::new (p) T(std::forward<Args>(args)...);
      s->n++;  // only once constructed
      return obj;
    }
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
  // Later chunks grow as usual.
  void Reserve(size_t n) {
    if (static_cast<size_t>(end_ - cur_) < n) reserve_ = n;
  }

  // Bytes allocated from the system so far.
  size_t Footprint() const { return footprint_; }

  // Allocate hands out size bytes aligned to align. Blocks are whole
  // grains, so the bump pointer stays aligned for every node and a node
  // costs a compare and an add; only a larger alignment is worked out.
  void* Allocate(size_t size, size_t align) {
    size = size == 0 ? kGrain : (size + kGrain - 1) & ~(kGrain - 1);
    if (align > kGrain) [[unlikely]] return allocateAligned(size, align);
    if (size > static_cast<size_t>(end_ - cur_)) [[unlikely]] grow(size);
    void* p = cur_;
    cur_ += size;
    return p;
  }

  void Clear() {
    destroyAll();
    for (size_t i = chunks_.size(); i > 0; i--) std::free(chunks_[i - 1]);
    chunks_.clear();
    cur_ = end_ = nullptr;
    footprint_ = 0;
  }

  // Rewind destroys every object like Clear but keeps the newest (the
  // largest) chunk for what comes next, so an arena refilled again and
  // again (once per declaration, say) neither returns to the system nor
  // asks it for memory each time.
  void Rewind() {
    if (chunks_.empty()) return;
    destroyAll();
    char* keep = chunks_.back();
    size_t size = static_cast<size_t>(end_ - keep);
    for (size_t i = chunks_.size() - 1; i > 0; i--) std::free(chunks_[i - 1]);
    chunks_.assign(1, keep);
    cur_ = keep;
    footprint_ = size;
  }

 private:
  // A slab holds cap objects of one type, n of them constructed; the
  // objects follow the header, aligned for their type.
  struct Slab {
    Slab* prev;
    uint32_t n;
    uint32_t cap;
  };
  struct Pool {
    Slab* slab = nullptr;  // the newest slab
    void (*destroy)(Slab*) = nullptr;
    uint32_t nextCap = 0;
  };

  void destroyAll() {
    for (Pool& pool : pools_) {
      for (Slab* s = pool.slab; s != nullptr; s = s->prev) pool.destroy(s);
      pool.slab = nullptr;
      pool.nextCap = 0;
    }
  }

  template <typename T>
  static constexpr size_t slabHeader() {
    return (sizeof(Slab) + alignof(T) - 1) & ~(alignof(T) - 1);
  }
  template <typename T>
  static char* slabData(Slab* s) {
    return reinterpret_cast<char*>(s) + slabHeader<T>();
  }

  template <typename T>
  static void destroySlab(Slab* s) {
    T* objs = reinterpret_cast<T*>(slabData<T>(s));
    for (uint32_t i = s->n; i > 0; i--) objs[i - 1].~T();
  }

  static int nextTypeIndex() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  template <typename T>
  static int typeIndex() {
    static const int index = nextTypeIndex();
    return index;
  }

  template <typename T>
  Pool& poolFor() {
    size_t i = static_cast<size_t>(typeIndex<T>());
    if (i >= pools_.size()) pools_.resize(i + 1);
    return pools_[i];
  }

  template <typename T>
  Slab* newSlab(Pool& pool) {
    // Slabs grow with use, so a type with few objects wastes little.
    pool.destroy = &destroySlab<T>;
    uint32_t cap = pool.nextCap == 0 ? 8 : pool.nextCap;
    if (pool.nextCap < 512) pool.nextCap = cap * 2;
    constexpr size_t align = alignof(T) > alignof(Slab) ? alignof(T) : alignof(Slab);
    size_t bytes = slabHeader<T>() + size_t(cap) * sizeof(T);
    auto* s = static_cast<Slab*>(Allocate(bytes, align));
    s->prev = pool.slab;
    s->n = 0;
    s->cap = cap;
    pool.slab = s;
    return s;
  }

  // The unit of allocation. Chunks come from malloc, aligned for any
  // object, so they start on a grain.
  static constexpr size_t kGrain = alignof(void*) > 8 ? alignof(void*) : 8;

  void* allocateAligned(size_t size, size_t align) {
    uintptr_t c = reinterpret_cast<uintptr_t>(cur_);
    uintptr_t a = (c + align - 1) & ~(uintptr_t(align) - 1);
    if (cur_ == nullptr || a + size > reinterpret_cast<uintptr_t>(end_)) {
      grow(size + align);
      c = reinterpret_cast<uintptr_t>(cur_);
      a = (c + align - 1) & ~(uintptr_t(align) - 1);
    }
    // The block ends on a grain (align is a larger power of two).
    cur_ = reinterpret_cast<char*>(a + size);
    return reinterpret_cast<void*>(a);
  }

  void grow(size_t need) {
    size_t n = next_ > reserve_ ? next_ : reserve_;
    if (n < need) n = need;
    reserve_ = 0;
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
  size_t reserve_ = 0;  // the size asked for the next chunk
  size_t footprint_ = 0;
  std::vector<char*> chunks_;
  std::vector<Pool> pools_;
};

}  // namespace ast
