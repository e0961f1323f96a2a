// Forms, frames and the application object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "widgets/Controls.h"

namespace Widgets {

// The result a modal form ends with; mrNone while it is still shown.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;  // the close box
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum TFormBorderStyle : std::uint8_t {
    bsSizeable,    // a normal title bar, resizable
    bsToolWindow,  // a small title bar with a close box, not resizable
};

enum TPosition : std::uint8_t {
    poDesigned,      // where Left and Top put it
    poScreenCenter,  // centred on the screen
};

enum TColor : std::int32_t {
    clBtnFace = -16777201,  // the system's face colour of buttons and dialogs
};

// An empty name and height 0 stand for the window system's default font. Height is in pixels.
struct TFont {
    std::u16string Name;
    int Height = 0;
};

class VXWIDGETS_API EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
    ~EInvalidOperation() override;
};

// A top-level window. The library draws no border or title bar: the client size is the form's size,
// and the window system adds its own decoration from BorderStyle.
class VXWIDGETS_API TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    std::string_view ClassName() const override;

    TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value) noexcept { borderStyle_ = value; }
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition value) noexcept { position_ = value; }
    int ClientWidth() const noexcept { return Width(); }
    int ClientHeight() const noexcept { return Height(); }
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor value) noexcept { color_ = value; }
    const TFont& Font() const noexcept { return font_; }
    void SetFont(TFont font) { font_ = std::move(font); }

    // The control with the keyboard focus, or nullptr. Setting it requires a control of this form.
    TWinControl* ActiveControl() const noexcept { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Gives the focus to the first control with TabStop in tab order, or to the next or previous one
    // after the focused control, wrapping around. Controls on pages that are not shown are skipped.
    void SelectFirst();
    void SelectNext(bool forward = true);
    // The focus leaves control and its descendants (it is being taken out of the form).
    void DefocusControl(const TControl* control) noexcept;

    // Shows the form modally through the installed window system and returns its modal result once
    // that is no longer mrNone. Opens with the focus on the first control in tab order unless one
    // already has it. Without a window system, or when the window system returns without a result,
    // the form counts as closed by its close box: mrCancel. Raises EInvalidOperation when the form
    // is already shown modally; an exception raised while it is shown goes on to the caller.
    TModalResult ShowModal();
    bool IsModal() const noexcept { return modal_; }
    TModalResult ModalResult() const noexcept { return modalResult_; }
    // A result other than mrNone ends the modal showing.
    void SetModalResult(TModalResult value) noexcept { modalResult_ = value; }
    // The close box: a modal form ends with mrCancel.
    void Close() noexcept;

    void ReadProperty(const TLayoutProperty& property) override;

private:
    std::vector<TWinControl*> FocusOrder() const;

    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    TColor color_ = clBtnFace;
    TFont font_;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
};

// A reusable group of controls with a layout of its own, placed into another control.
class VXWIDGETS_API TFrame : public TWinControl {
public:
    explicit TFrame(TComponent* AOwner);
    std::string_view ClassName() const override;
};

// The application object: it owns the forms created through it.
class VXWIDGETS_API TApplication : public TComponent {
public:
    using TComponent::TComponent;
    std::string_view ClassName() const override;

    // Creates a form of class T owned by the application and stores it into reference. If the
    // construction raises, reference stays empty.
    template <class T>
    void CreateForm(T*& reference) {
        reference = nullptr;
        reference = new T(this);
    }
};

// The process's one application object.
VXWIDGETS_API extern TApplication* Application;

}  // namespace Widgets
