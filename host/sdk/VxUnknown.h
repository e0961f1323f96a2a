// Counted-reference interfaces of the host: identifiers, the root interface and the smart pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Vx {

struct TGUID {
    std::uint32_t D1;
    std::uint16_t D2;
    std::uint16_t D3;
    std::uint8_t D4[8];

    friend constexpr bool operator==(const TGUID& a, const TGUID& b) noexcept {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i]) return false;
        return true;
    }
};
static_assert(sizeof(TGUID) == 16);
static_assert(offsetof(TGUID, D1) == 0);
static_assert(offsetof(TGUID, D2) == 4);
static_assert(offsetof(TGUID, D3) == 6);
static_assert(offsetof(TGUID, D4) == 8);

// Root of every host interface; none of the three throws. The plug-in holds and drops references on
// event 148's thread too (VxImplements counts atomically).
struct IVxUnknown {
    static constexpr TGUID IID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // [any thread] iid lent; *out receives an owned reference on success, null on failure.
    virtual bool QueryInterface(const TGUID& iid, void** out) noexcept = 0;
    virtual std::uint32_t AddRef() noexcept = 0;  // [any thread]
    virtual std::uint32_t Release() noexcept = 0;  // [any thread]

protected:
    ~IVxUnknown() = default;
};

// Holds one counted reference to a host object: what "owned" means for a host object (lent and
// owned: VxInterfaces.h).
template <class T>
class VxPtr {
public:
    VxPtr() noexcept = default;
    VxPtr(std::nullptr_t) noexcept {}
    // Takes a new reference of its own to p.
    explicit VxPtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    VxPtr(const VxPtr& o) noexcept : VxPtr(o.p_) {}
    VxPtr(VxPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    VxPtr(const VxPtr<U>& o) noexcept : VxPtr(static_cast<T*>(o.get())) {}
    ~VxPtr() { reset(); }

    VxPtr& operator=(const VxPtr& o) noexcept {
        VxPtr(o).swap(*this);
        return *this;
    }
    VxPtr& operator=(VxPtr&& o) noexcept {
        VxPtr(std::move(o)).swap(*this);
        return *this;
    }
    VxPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // Adopts a reference that the caller already owns (as QueryInterface hands out): p owned.
    static VxPtr Attach(T* p) noexcept {
        VxPtr r;
        r.p_ = p;
        return r;
    }

    void reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    void swap(VxPtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    friend bool operator==(const VxPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Asks obj (lent) for interface T; the result owned, empty when obj is nil or does not support it.
template <class T, class U>
VxPtr<T> VxQuery(U* obj) noexcept {
    if (!obj) return {};
    void* out = nullptr;
    if (!obj->QueryInterface(T::IID, &out) || !out) return {};
    return VxPtr<T>::Attach(static_cast<T*>(out));
}

template <class T, class U>
VxPtr<T> VxQuery(const VxPtr<U>& obj) noexcept {
    return VxQuery<T>(obj.get());
}

}  // namespace Vx
