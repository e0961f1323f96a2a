#include "widgets/Layout.h"

#include <cctype>
#include <memory>

#include "platform/Utf.h"
#include "widgets/Controls.h"
#include "widgets/StdControls.h"

namespace Widgets {

ELayoutError::~ELayoutError() = default;

namespace {



// The classes a layout can create.
template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}
struct LayoutClass {
    std::string_view name;
    TComponent* (*make)(TComponent* owner);
};
constexpr LayoutClass Classes[] = {
    {"TGroupBox", &Make<TGroupBox>}, {"TLabel", &Make<TLabel>},       {"TEdit", &Make<TEdit>},
    {"TButton", &Make<TButton>},     {"TComboBox", &Make<TComboBox>},
};

struct Token {
    enum Kind { Name, Number, Text, Symbol, End } kind = End;
    std::string name;  // Name and Symbol
    std::u16string text;
    std::int64_t number = 0;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view src) : src_(src) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        if (pos_ >= src_.size()) return t;
        const char c = src_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            t.kind = Token::Name;
            while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_' ||
                                          src_[pos_] == '.'))
                t.name += src_[pos_++];
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            t.kind = Token::Number;
            t.number = Digits(c == '-' ? (++pos_, true) : false);
        } else if (c == '\'' || c == '#') {
            t.kind = Token::Text;
            t.text = TextValue();
        } else if (std::string_view(":=[](),").find(c) != std::string_view::npos) {
            t.kind = Token::Symbol;
            t.name = std::string(1, c);
            ++pos_;
        } else {
            Fail(line_, std::string("unexpected character '") + c + "'");
        }
        return t;
    }

    [[noreturn]] static void Fail(int line, const std::string& why) {
        throw ELayoutError("layout line " + std::to_string(line) + ": " + why);
    }

private:
    void SkipSpace() {
        while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_])))
            if (src_[pos_++] == '\n') ++line_;
    }

    std::int64_t Digits(bool negative) {
        if (pos_ >= src_.size() || !std::isdigit(static_cast<unsigned char>(src_[pos_]))) Fail(line_, "a number expected");
        std::int64_t value = 0;
        while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) {
            value = value * 10 + (src_[pos_++] - '0');
            if (value > 0x7FFFFFFF) Fail(line_, "number too large");
        }
        return negative ? -value : value;
    }

    // Quoted parts and #code characters, written next to each other.
    std::u16string TextValue() {
        std::u16string text;
        while (pos_ < src_.size() && (src_[pos_] == '\'' || src_[pos_] == '#')) {
            if (src_[pos_++] == '#') {
                const std::int64_t code = Digits(false);
                if (code > 0xFFFF) Fail(line_, "character code too large");
                text += static_cast<char16_t>(code);
                continue;
            }
            std::string quoted;
            for (;;) {
                if (pos_ >= src_.size() || src_[pos_] == '\n') Fail(line_, "unterminated text");
                if (src_[pos_] == '\'') {
                    if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '\'') {
                        quoted += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                quoted += src_[pos_++];
            }
            text += Platform::FromUtf8(quoted);
        }
        return text;
    }

    std::string_view src_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

class Reader {
public:
    Reader(TComponent& root, std::string_view text, std::span<const TLayoutMethod> methods)
        : root_(root), lexer_(text), methods_(methods) {
        Advance();
    }

    void Load() {
        const int line = token_.line;
        const auto [name, className] = ObjectHeader();
        if (className != root_.ClassName())
            Lexer::Fail(line, "a layout of " + className + " cannot load into " + std::string(root_.ClassName()));
        root_.SetName(Platform::FromUtf8(name));
        Body(root_);
        if (token_.kind != Token::End) Fail("text after the end of the layout");
    }

private:
    void Advance() { token_ = lexer_.Next(); }
    [[noreturn]] void Fail(const std::string& why) const { Lexer::Fail(token_.line, why); }
    bool IsName(std::string_view name) const { return token_.kind == Token::Name && token_.name == name; }
    bool IsSymbol(char c) const { return token_.kind == Token::Symbol && token_.name[0] == c; }

    std::string ExpectName() {
        if (token_.kind != Token::Name) Fail("a name expected");
        std::string name = token_.name;
        Advance();
        return name;
    }
    void ExpectSymbol(char c) {
        if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected");
        Advance();
    }

    std::pair<std::string, std::string> ObjectHeader() {
        if (!IsName("object")) Fail("'object' expected");
        Advance();
        std::string name = ExpectName();
        ExpectSymbol(':');
        return {name, ExpectName()};
    }

    // Properties and components up to the object's 'end'.
    void Body(TComponent& component) {
        while (!IsName("end")) {
            if (token_.kind == Token::End) Fail("'end' expected");
            if (IsName("object")) {
                Child(component);
                continue;
            }
            const int line = token_.line;
            std::string name = ExpectName();
            ExpectSymbol('=');
            TLayoutProperty::Value value = ReadValue();
            try {
                component.ReadProperty(TLayoutProperty(component, std::move(name), std::move(value), methods_));
            } catch (const std::exception& e) {
                Lexer::Fail(line, e.what());
            }
        }
        Advance();
    }

    void Child(TComponent& container) {
        const int line = token_.line;
        const auto [name, className] = ObjectHeader();
        auto* parent = dynamic_cast<TWinControl*>(&container);
        if (!parent) Lexer::Fail(line, std::string(container.ClassName()) + " cannot hold components");
        const LayoutClass* cls = nullptr;
        for (const LayoutClass& c : Classes)
            if (c.name == className) cls = &c;
        if (!cls) Lexer::Fail(line, "unknown class " + className);
        TComponent* child = cls->make(&root_);
        try {
            child->SetName(Platform::FromUtf8(name));
        } catch (const std::exception& e) {
            delete child;
            Lexer::Fail(line, std::string(e.what()) + ": " + name);
        }
        if (auto* control = dynamic_cast<TControl*>(child)) control->SetParent(parent);
        Body(*child);
    }

    TLayoutProperty::Value ReadValue() {
        Token t = token_;
        if (t.kind == Token::Number || t.kind == Token::Text || t.kind == Token::Name) {
            Advance();
            if (t.kind == Token::Number) return t.number;
            if (t.kind == Token::Text) return std::move(t.text);
            return TLayoutProperty::Ident{std::move(t.name)};
        }
        if (IsSymbol('[')) {
            Advance();
            std::vector<std::string> set;
            while (!IsSymbol(']')) {
                if (!set.empty()) ExpectSymbol(',');
                set.push_back(ExpectName());
            }
            Advance();
            return set;
        }
        if (IsSymbol('(')) {
            Advance();
            std::vector<std::u16string> list;
            while (!IsSymbol(')')) {
                if (token_.kind != Token::Text) Fail("a text expected");
                list.push_back(token_.text);
                Advance();
            }
            Advance();
            return list;
        }
        Fail("a value expected");
    }

    TComponent& root_;
    Lexer lexer_;
    std::span<const TLayoutMethod> methods_;
    Token token_;
};

}  // namespace

TLayoutProperty::TLayoutProperty(const TComponent& target, std::string name, Value value,
                                 std::span<const TLayoutMethod> methods)
    : target_(target), name_(std::move(name)), value_(std::move(value)), methods_(methods) {}

std::int32_t TLayoutProperty::Int() const {
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<std::int32_t>(*v);
    Invalid("a number expected");
}

bool TLayoutProperty::Bool() const {
    return Enum<bool>({{"True", true}, {"False", false}});
}

std::u16string TLayoutProperty::Text() const {
    if (const auto* v = std::get_if<std::u16string>(&value_)) return *v;
    Invalid("a text expected");
}

std::string_view TLayoutProperty::Identifier() const {
    if (const auto* v = std::get_if<Ident>(&value_)) return v->Name;
    Invalid("a name expected");
}

const std::vector<std::string>& TLayoutProperty::Set() const {
    if (const auto* v = std::get_if<std::vector<std::string>>(&value_)) return *v;
    Invalid("a set expected");
}

const std::vector<std::u16string>& TLayoutProperty::Strings() const {
    if (const auto* v = std::get_if<std::vector<std::u16string>>(&value_)) return *v;
    Invalid("a list of texts expected");
}

TNotifyEvent TLayoutProperty::Method() const {
    const std::string_view name = Identifier();
    for (const TLayoutMethod& m : methods_)
        if (m.Name == name) return m.Handler;
    Invalid("no handler " + std::string(name));
}

void TLayoutProperty::Unknown() const {
    throw ELayoutError(std::string(target_.ClassName()) + " has no property " + name_);
}

void TLayoutProperty::Invalid(const std::string& why) const {
    throw ELayoutError(std::string(target_.ClassName()) + "." + name_ + ": " + why);
}

void LoadLayout(TComponent& root, std::string_view text, std::span<const TLayoutMethod> methods) {
    Reader(root, text, methods).Load();
}

void MissingComponent(const TComponent& root, std::u16string_view name) {
    throw ELayoutError("the layout of " + std::string(root.ClassName()) + " has no suitable component " + Platform::ToUtf8(name));
}

}  // namespace Widgets
