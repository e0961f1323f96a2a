// Bound methods: an object and one of its member functions, handed to the host as a plain pair of
// pointers so that the host can store, compare and call them without knowing the class.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Vx {

using TMethodCode = void (*)();

// Equal when code and object are: a method built afresh from the same object and member stands for
// one handed over earlier. The host keeps copies, so the object must live until the host has let
// go of each (unregistered, stopped or removed).
struct TMethod {
    TMethodCode Code = nullptr;
    void* Data = nullptr;  // the object, lent to the host: it never owns it

    friend bool operator==(const TMethod&, const TMethod&) = default;
    explicit operator bool() const noexcept { return Code != nullptr; }
};
static_assert(sizeof(TMethod) == 16);
static_assert(offsetof(TMethod, Code) == 0);
static_assert(offsetof(TMethod, Data) == 8);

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
