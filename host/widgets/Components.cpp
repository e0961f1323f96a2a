#include "widgets/Components.h"

#include <algorithm>
#include <new>

#include "widgets/Layout.h"

namespace Widgets {

TObject::~TObject() = default;

void* TObject::operator new(std::size_t size) { return ::operator new(size); }
void TObject::operator delete(void* p) noexcept { ::operator delete(p); }

EComponentError::~EComponentError() = default;

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) std::erase(owner_->components_, this);
}

std::string_view TComponent::ClassName() const { return "TComponent"; }

void TComponent::SetName(std::u16string name) {
    if (name == name_) return;
    if (owner_ && !name.empty()) {
        if (TComponent* other = owner_->FindComponent(name); other && other != this)
            throw EComponentError("a component of that name already exists");
    }
    name_ = std::move(name);
}

TComponent* TComponent::FindComponent(std::u16string_view name) const noexcept {
    if (name.empty()) return nullptr;
    auto it = std::find_if(components_.begin(), components_.end(), [&](TComponent* c) { return c->name_ == name; });
    return it == components_.end() ? nullptr : *it;
}

void TComponent::ReadProperty(const TLayoutProperty& property) { property.Unknown(); }

void TComponent::DestroyComponents() noexcept {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

}  // namespace Widgets
