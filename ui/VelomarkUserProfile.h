// The "Session Config" dialog, in which the user enters a demo session identifier.
#pragma once

#include <optional>
#include <string>

#include "widgets/Forms.h"
#include "widgets/StdControls.h"

namespace VelomarkUserProfile {

class TFormVelomarkUserProfile : public Widgets::TForm {
public:
    explicit TFormVelomarkUserProfile(Widgets::TComponent* AOwner);

    std::string_view ClassName() const override;

    Widgets::TButton* ButtonOK = nullptr;
    Widgets::TGroupBox* GroupBox1 = nullptr;
    Widgets::TLabel* Label6 = nullptr;
    Widgets::TLabel* Label7 = nullptr;
    Widgets::TEdit* SessionIdEdit = nullptr;

    // Keeps session_id equal to the edit's text.
    void SessionIdEditChange(Widgets::TObject* Sender);
    void ButtonOKClick(Widgets::TObject* Sender);

    std::u16string session_id;
};

// Shows the dialog modally, made in dialog and freed again on every way out (a raise while it is
// shown included), dialog emptied. The session the user entered when closed with OK; none otherwise.
std::optional<std::u16string> AskSession(TFormVelomarkUserProfile*& dialog);

}  // namespace VelomarkUserProfile
