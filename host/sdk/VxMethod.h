// Bound methods: an object and one of its member functions, handed to the host as a plain pair of
// pointers so that the host can store, compare and call them without knowing the class.
#pragma once

#include <type_traits>
#include <utility>

namespace Vx {

using TMethodCode = void (*)();

struct TMethod {
    TMethodCode Code = nullptr;
    void* Data = nullptr;

    friend bool operator==(const TMethod&, const TMethod&) = default;
    explicit operator bool() const noexcept { return Code != nullptr; }
};

template <auto Member>
struct MethodTraits;

// One static trampoline per member function: the host calls it with the object pointer first.
template <class C, class R, class... A, R (C::*Member)(A...)>
struct MethodTraits<Member> {
    using Class = C;
    using Signature = R(void*, A...);
    static R Invoke(void* self, A... args) { return (static_cast<C*>(self)->*Member)(std::forward<A>(args)...); }
};

template <auto Member>
TMethod MakeMethod(typename MethodTraits<Member>::Class* obj) noexcept {
    return TMethod{reinterpret_cast<TMethodCode>(&MethodTraits<Member>::Invoke), obj};
}

// Calls a bound method as a function of signature Sig (object pointer first).
template <class Sig, class... A>
decltype(auto) CallMethod(const TMethod& method, A&&... args) {
    auto* fn = reinterpret_cast<Sig*>(method.Code);
    return fn(method.Data, std::forward<A>(args)...);
}

}  // namespace Vx
