// The root of the window library: objects, components with an owner and a name, and event handlers.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VxMethod.h"
#include "widgets/WidgetsExport.h"

namespace Widgets {

class TLayoutProperty;

// Every object of the library is allocated and freed by the library itself, so that a plug-in can
// free what the host made and the other way round.
class VXWIDGETS_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};

// An event handler is a bound method: an object and one of its member functions, compared by both.
using TNotifyEvent = Vx::TMethod;
using TNotifySignature = void(void* self, TObject* Sender);

template <auto Member>
TNotifyEvent MakeNotifyEvent(typename Vx::MethodTraits<Member>::Class* obj) noexcept {
    static_assert(std::is_same_v<typename Vx::MethodTraits<Member>::Signature, TNotifySignature>,
                  "an event handler takes the sender and returns nothing");
    return Vx::MakeMethod<Member>(obj);
}

inline void CallNotifyEvent(const TNotifyEvent& handler, TObject* sender) {
    if (handler) Vx::CallMethod<TNotifySignature>(handler, sender);
}

class VXWIDGETS_API EComponentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~EComponentError() override;
};

// A component belongs to its owner: freeing the owner frees it. Names are unique among the
// components of one owner (compared exactly; an empty name is no name).
class VXWIDGETS_API TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    // Frees the components this one owns, then leaves its owner.
    ~TComponent() override;

    virtual std::string_view ClassName() const;

    TComponent* Owner() const noexcept { return owner_; }
    const std::u16string& Name() const noexcept { return name_; }
    void SetName(std::u16string name);

    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    // The owned component of that name, or nullptr.
    TComponent* FindComponent(std::u16string_view name) const noexcept;

    // A layout sets one property; each class reads its own and hands the rest to its base.
    virtual void ReadProperty(const TLayoutProperty& property);

protected:
    // Frees every owned component, the newest first.
    void DestroyComponents() noexcept;

private:
    TComponent* owner_ = nullptr;
    std::u16string name_;
    std::vector<TComponent*> components_;
};

// Frees an object and empties the field that held it; the field is empty before the object goes.
template <class T>
void FreeAndNil(T*& field) noexcept {
    T* object = field;
    field = nullptr;
    delete object;
}

}  // namespace Widgets
