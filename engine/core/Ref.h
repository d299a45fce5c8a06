#pragma once
// Weak handles to scene objects and components.
//
// Every object and component carries a lifetime token; a Ref keeps a weak
// pointer to it, so get() reads null once the target has been destroyed
// (at the end of the frame in which destroy() was called). Game code never
// keeps a raw pointer across frames: it keeps a Ref.
#include <memory>

namespace eng {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    // A copy is a new thing with a life of its own.
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    virtual ~Lifetime() = default;

    const std::shared_ptr<char>& lifetimeToken() const { return token_; }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) alive_ = p->lifetimeToken();
    }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return alive_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; alive_.reset(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> alive_;
};

}  // namespace eng
