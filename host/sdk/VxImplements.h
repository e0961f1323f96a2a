// Reference counting and QueryInterface for classes that implement host interfaces (hosts and
// test doubles). Each interface names its parent as Base, so a query for a parent succeeds too. The
// count is atomic, as IVxUnknown's three are [any thread].
#pragma once

#include <atomic>
#include <utility>

#include "VxUnknown.h"

namespace Vx {

template <class... Interfaces>
class VxImplements : public Interfaces... {
public:
    bool QueryInterface(const TGUID& iid, void** out) noexcept override {
        *out = nullptr;
        if (iid == IVxUnknown::IID) {
            *out = static_cast<IVxUnknown*>(static_cast<First*>(this));
        } else {
            (void)(Find<Interfaces>(iid, out) || ...);
        }
        if (*out) AddRef();
        return *out != nullptr;
    }
    std::uint32_t AddRef() noexcept override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() noexcept override {
        std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    VxImplements() = default;
    virtual ~VxImplements() = default;

private:
    template <class First_, class...>
    struct FirstOf {
        using type = First_;
    };
    using First = typename FirstOf<Interfaces...>::type;

    template <class I, class Sub>
    bool FindIn(const TGUID& iid, void** out) noexcept {
        if (iid == I::IID) {
            *out = static_cast<I*>(static_cast<Sub*>(this));
            return true;
        }
        if constexpr (!std::is_same_v<typename I::Base, IVxUnknown>)
            return FindIn<typename I::Base, Sub>(iid, out);
        return false;
    }
    template <class I>
    bool Find(const TGUID& iid, void** out) noexcept {
        return FindIn<I, I>(iid, out);
    }

    std::atomic<std::uint32_t> refs_{0};
};

// Creates an object of a class built on VxImplements and returns its first reference, owned.
template <class T, class... A>
VxPtr<T> VxMake(A&&... args) {
    return VxPtr<T>(new T(std::forward<A>(args)...));
}

}  // namespace Vx
