// Layouts: the text that describes a form's or frame's components, loaded by the class's constructor.
//
//   object FormExample: TFormExample          the root: the class being constructed, and its name
//     Caption = 'Example'                     a property of the root
//     object ButtonOK: TButton                a component the root owns, placed inside its parent
//       Left = 8                              numbers
//       Caption = 'It''s OK'#33               text: quoted parts ('' is a quote) and #code characters
//       Default = True                        True, False and other names (styles, colours, ...)
//       Anchors = [akRight, akBottom]         sets
//       OnClick = ButtonOKClick               an event, bound to the root's handler of that name
//     end
//     object ComboBoxExample: TComboBox
//       Items.Strings = ('' 'First' 'Second') lists of texts
//     end
//   end
//
// Quoted text is UTF-8. Components are created in the order they appear; their properties are set
// in the order written. A component of an unknown class, an unknown property, a value of the wrong
// kind or an unknown handler raise ELayoutError, naming the line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "widgets/Components.h"

namespace Widgets {

class VXWIDGETS_API ELayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~ELayoutError() override;
};

// A handler that a layout's events may name.
struct TLayoutMethod {
    std::string_view Name;
    TNotifyEvent Handler;
};

// One property as the layout states it, handed to TComponent::ReadProperty.
class VXWIDGETS_API TLayoutProperty {
public:
    struct Ident {
        std::string Name;
    };
    using Value = std::variant<std::int64_t, std::u16string, Ident, std::vector<std::string>, std::vector<std::u16string>>;

    TLayoutProperty(const TComponent& target, std::string name, Value value, std::span<const TLayoutMethod> methods);

    std::string_view Name() const noexcept { return name_; }
    std::int32_t Int() const;
    bool Bool() const;
    std::u16string Text() const;
    std::string_view Identifier() const;
    const std::vector<std::string>& Set() const;
    const std::vector<std::u16string>& Strings() const;
    // The handler the value names.
    TNotifyEvent Method() const;

    template <class E>
    E EnumOf(std::string_view identifier, std::initializer_list<std::pair<std::string_view, E>> names) const {
        for (const auto& [text, value] : names)
            if (text == identifier) return value;
        Invalid("no value " + std::string(identifier));
    }
    template <class E>
    E Enum(std::initializer_list<std::pair<std::string_view, E>> names) const {
        return EnumOf<E>(Identifier(), names);
    }

    [[noreturn]] void Unknown() const;
    [[noreturn]] void Invalid(const std::string& why) const;

private:
    const TComponent& target_;
    std::string name_;
    Value value_;
    std::span<const TLayoutMethod> methods_;
};

// Loads the layout into root, which must be of the root object's class: names root, sets its
// properties, creates its components (owned by root) and binds their events to methods.
VXWIDGETS_API void LoadLayout(TComponent& root, std::string_view text, std::span<const TLayoutMethod> methods);
inline void LoadLayout(TComponent& root, std::string_view text, std::initializer_list<TLayoutMethod> methods = {}) {
    LoadLayout(root, text, std::span<const TLayoutMethod>(methods.begin(), methods.size()));
}

[[noreturn]] VXWIDGETS_API void MissingComponent(const TComponent& root, std::u16string_view name);

// Points field at root's component of that name, which must be of class T.
template <class T>
void BindComponent(TComponent& root, T*& field, std::u16string_view name) {
    field = dynamic_cast<T*>(root.FindComponent(name));
    if (!field) MissingComponent(root, name);
}

}  // namespace Widgets
