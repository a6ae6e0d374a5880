#pragma once
// Intrusive reference counting. Objects start with a count of 0; the first RefPtr that adopts
// them takes it to 1 and the last one to let go deletes them. A parent node holds RefPtrs to its
// children and the director one to the running scene; game code keeps raw, non-owning pointers
// to nodes of its own tree. A raw pointer is adopted only by an explicit RefPtr(p), so the calls
// that take ownership (addChild, runAction) take a RefPtr.
#include <cstddef>
#include <utility>

namespace engine {

class Ref {
 public:
  Ref() { ++live_; }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref() { --live_; }

  void retain() { ++count_; }
  void release() {
    if (--count_ == 0) delete this;
  }
  int referenceCount() const { return count_; }
  // Objects made and not yet deleted, of every kind: what leak checks across scenes count. The
  // engine is single-threaded, so a plain counter does.
  static long liveCount() { return live_; }

 private:
  int count_ = 0;
  static inline long live_ = 0;
};

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Explicit, so that taking over a raw pointer is always written out where it happens.
  explicit RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
  ~RefPtr() { reset(); }

  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const RefPtr& a, const T* b) { return a.p_ == b; }

 private:
  T* p_ = nullptr;
};

// The create-and-initialise pattern: constructs T, calls init(args...), and yields null (the
// object released again) when init fails.
template <class T, class... Args>
RefPtr<T> createInit(Args&&... args) {
  RefPtr<T> p(new T());
  if (!p->init(std::forward<Args>(args)...)) return nullptr;
  return p;
}

}  // namespace engine
