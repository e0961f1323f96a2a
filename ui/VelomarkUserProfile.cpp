/*
 * Runs a modal dialog that asks for a session identifier and hands the text back to the caller.
 * AskSession creates the form, shows it and frees it; while it is open, the edit's change handler
 * keeps session_id current, so the OK handler only has to end the modal loop.
 */
#include "ui/VelomarkUserProfile.h"

#include "widgets/Layout.h"

namespace VelomarkUserProfile {

namespace {

// The constructor refers to the object names and OnClick/OnChange values here by text, so a rename
// must be made in both places.
constexpr char FormVelomarkUserProfileLayout[] = R"(
object FormVelomarkUserProfile: TFormVelomarkUserProfile
  BorderStyle = bsToolWindow
  Caption = 'Session Config'
  ClientHeight = 144
  ClientWidth = 315
  Color = clBtnFace
  Font.Height = 11
  Font.Name = 'Tahoma'
  Position = poScreenCenter
  object ButtonOK: TButton
    Left = 213
    Top = 111
    Width = 92
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    Default = True
    TabOrder = 1
    OnClick = ButtonOKClick
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 8
    Width = 297
    Height = 97
    Caption = ' Config your driving session '
    TabOrder = 0
    object Label6: TLabel
      Left = 17
      Top = 37
      Width = 246
      Height = 13
      Caption = 'Get your code from the web app and enter it below'
    end
    object Label7: TLabel
      Left = 17
      Top = 66
      Width = 84
      Height = 13
      Caption = 'Demo Session ID:'
    end
    object SessionIdEdit: TEdit
      Left = 107
      Top = 63
      Width = 156
      Height = 21
      TabOrder = 0
      Text = ''
      TextHint = 'Enter you code here...'
      OnChange = SessionIdEditChange
    end
  end
end
)";

}  // namespace

TFormVelomarkUserProfile::TFormVelomarkUserProfile(Widgets::TComponent* AOwner) : TForm(AOwner) {
    using T = TFormVelomarkUserProfile;
    Widgets::LoadLayout(*this, FormVelomarkUserProfileLayout,
                        {{"SessionIdEditChange", Widgets::MakeNotifyEvent<&T::SessionIdEditChange>(this)},
                         {"ButtonOKClick", Widgets::MakeNotifyEvent<&T::ButtonOKClick>(this)}});
    Widgets::BindComponent(*this, ButtonOK, u"ButtonOK");
    Widgets::BindComponent(*this, GroupBox1, u"GroupBox1");
    Widgets::BindComponent(*this, Label6, u"Label6");
    Widgets::BindComponent(*this, Label7, u"Label7");
    Widgets::BindComponent(*this, SessionIdEdit, u"SessionIdEdit");
}

std::string_view TFormVelomarkUserProfile::ClassName() const { return "TFormVelomarkUserProfile"; }

void TFormVelomarkUserProfile::SessionIdEditChange(Widgets::TObject*) {
    // Only what the change touched is copied, so that typing a long session costs its length, not
    // its square. session_id held the text before the change, unless someone else set it.
    const std::u16string& text = SessionIdEdit->Text();
    const Widgets::TEdit::TChange& change = SessionIdEdit->LastChange();
    // Replaces everything from position kept with the new text's tail: going from "AB12" to "AB92"
    // with kept 2 swaps "12" for "92". A length mismatch means session_id was not the text before
    // the change, so all of it is copied.
    if (session_id.size() == change.lengthBefore) session_id.replace(change.kept, std::u16string::npos, text, change.kept);
    else session_id = text;
}

// The text is not checked, so OK is accepted with an empty edit too.
void TFormVelomarkUserProfile::ButtonOKClick(Widgets::TObject*) { SetModalResult(Widgets::mrOk); }

std::optional<std::u16string> AskSession(TFormVelomarkUserProfile*& dialog) {
    // A form already in dialog is reused, and is freed at the end like a new one.
    if (!dialog) Widgets::Application->CreateForm(dialog);
    // The dialog lives for this call only.
    struct FreeDialog {
        // A reference to the caller's pointer, so that freeing also empties the caller's variable.
        TFormVelomarkUserProfile*& field;
        ~FreeDialog() { Widgets::FreeAndNil(field); }
    } freeDialog{dialog};

    // No value means the dialog was not confirmed; OK on an empty edit gives an empty string
    // instead.
    if (dialog->ShowModal() != Widgets::mrOk) return std::nullopt;
    // The result is copied out before freeDialog's destructor destroys the form that owns the
    // string.
    return dialog->session_id;
}

}  // namespace VelomarkUserProfile
