#pragma once
// The byte store of JBIG2 bitmaps: a vector whose memory comes zeroed from calloc and whose new
// elements are not written again. Large bitmaps thus cost no pass over their bytes before decoding
// fills them, and a page that a whole-page region replaces is never touched at all. Only fresh memory
// is zero: growing takes an explicit value (resize(n, value)), never resize(n) after a shrink.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

template <typename T>
struct TJBIG2ZeroedAllocator {
  using value_type = T;
  TJBIG2ZeroedAllocator() = default;
  template <typename U>
  TJBIG2ZeroedAllocator(const TJBIG2ZeroedAllocator<U>&) {}

  T* allocate(size_t n) {
    void* p = std::calloc(n ? n : 1, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialising an element leaves calloc's zero; every other construction is the usual one.
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const TJBIG2ZeroedAllocator<U>&) const {
    return true;
  }
};

using TJBIG2Pixels = std::vector<uint8_t, TJBIG2ZeroedAllocator<uint8_t>>;
