// The "Session Config" dialog and EditUserProfile, with the user played by the scripted window system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "tests/ui/UiFixture.h"
#include "widgets/StdControls.h"

namespace {

using namespace UiTest;
using VelomarkUserProfile::TFormVelomarkUserProfile;
using testing::ElementsAre;

// EditUserProfile returns only once the dialog has ended, so each test queues the user's steps and
// checks first, then calls Edit, and looks at the stored session last.
class SessionDialog : public PluginWithUser {
protected:
    void SetUp() override {
        PluginWithUser::SetUp();
        // A known value, so that a test can tell a session left alone from one overwritten with an
        // empty text.
        plugin().driverProfile.session = u"former";
        // Taken after the plug-in has loaded, as the baseline for finding a dialog left behind in
        // the application.
        applicationForms = Widgets::Application->ComponentCount();
    }
    bool Edit() { return A::EditUserProfile(plugin()); }
    // After every call the dialog is gone: freed and the field empty.
    void ExpectDialogGone() {
        EXPECT_EQ(A::p_FormVelomarkUserProfile(plugin()), nullptr);
        EXPECT_EQ(Widgets::Application->ComponentCount(), applicationForms);
    }
    // Checks on the dialog while it is shown.
    void WhileShown(std::function<void(TFormVelomarkUserProfile&)> check) {
        // The check is copied into the queued step because it runs later, inside Edit. A failed
        // ASSERT in it leaves only this lambda, not the test.
        user.Check([check](Widgets::TForm& form) {
            auto* dialog = dynamic_cast<TFormVelomarkUserProfile*>(&form);
            ASSERT_NE(dialog, nullptr);
            check(*dialog);
        });
    }

    int applicationForms = 0;
};

TEST_F(SessionDialog, ShowsItsLayoutWithTheFocusInTheEmptyEdit) {
    WhileShown([this](TFormVelomarkUserProfile& d) {
        EXPECT_EQ(A::p_FormVelomarkUserProfile(plugin()), &d);
        EXPECT_EQ(d.Owner(), Widgets::Application);
        EXPECT_EQ(d.Name(), u"FormVelomarkUserProfile");
        EXPECT_EQ(d.Caption(), u"Session Config");
        EXPECT_EQ(d.BorderStyle(), Widgets::bsToolWindow);
        EXPECT_EQ(d.Position(), Widgets::poScreenCenter);
        EXPECT_EQ(d.ClientWidth(), 315);
        EXPECT_EQ(d.ClientHeight(), 144);
        EXPECT_EQ(d.Color(), Widgets::clBtnFace);
        EXPECT_EQ(d.Font().Name, u"Tahoma");
        EXPECT_EQ(d.Font().Height, 11);

        const Placed table[] = {
            {u"ButtonOK", "TButton", u"FormVelomarkUserProfile", {213, 111, 92, 25}, u"OK"},
            {u"GroupBox1", "TGroupBox", u"FormVelomarkUserProfile", {8, 8, 297, 97}, u" Config your driving session "},
            {u"Label6", "TLabel", u"GroupBox1", {17, 37, 246, 13}, u"Get your code from the web app and enter it below"},
            {u"Label7", "TLabel", u"GroupBox1", {17, 66, 84, 13}, u"Demo Session ID:"},
            {u"SessionIdEdit", "TEdit", u"GroupBox1", {107, 63, 156, 21}, u""},
        };
        ASSERT_NO_FATAL_FAILURE(ExpectPlaced(d, table));
        // The named members must be the very objects in rows 0 and 4 of the table.
        EXPECT_EQ(d.ButtonOK, d.Components(0));
        EXPECT_EQ(d.SessionIdEdit, d.Components(4));
        EXPECT_TRUE(d.ButtonOK->Default());
        EXPECT_EQ(d.ButtonOK->ModalResult(), Widgets::mrNone);
        EXPECT_EQ(d.ButtonOK->Anchors(), Widgets::TAnchors::Of({Widgets::akRight, Widgets::akBottom}));
        EXPECT_THAT(d.TabList(), ElementsAre(d.GroupBox1, d.ButtonOK));
        EXPECT_EQ(d.SessionIdEdit->Text(), u"");
        EXPECT_EQ(d.SessionIdEdit->TextHint(), u"Enter you code here...");
        EXPECT_TRUE(d.SessionIdEdit->Focused());
        EXPECT_EQ(d.session_id, u"");
    });
    // The focus starts in the edit, goes to the button and then wraps round to the edit; the group
    // box and labels take no stop.
    user.Tab();
    user.Check([](Widgets::TForm& f) { EXPECT_EQ(f.ActiveControl()->Name(), u"ButtonOK"); });
    user.Tab();
    user.Check([](Widgets::TForm& f) { EXPECT_EQ(f.ActiveControl()->Name(), u"SessionIdEdit"); });
    user.CloseBox();
    Edit();
    EXPECT_THAT(user.Shown(), ElementsAre(u"FormVelomarkUserProfile"));
    // Nothing left in the queue proves that the checks above really ran.
    EXPECT_EQ(user.Pending(), 0u);
}

TEST_F(SessionDialog, OkWithoutTypingStoresAnEmptySession) {
    user.Click(u"ButtonOK");
    EXPECT_TRUE(Edit());
    // OK replaces "former" even with an empty text; only leaving without OK keeps it.
    EXPECT_EQ(plugin().driverProfile.session, u"");
    ExpectDialogGone();
}

TEST_F(SessionDialog, TypingThenErasingThenOkStoresAnEmptySession) {
    WhileShown([](TFormVelomarkUserProfile& d) { EXPECT_EQ(d.session_id, u""); });
    user.Type(u"AB12");
    WhileShown([](TFormVelomarkUserProfile& d) { EXPECT_EQ(d.session_id, u"AB12"); });
    // The text goes from "AB12" to "AB1" here, and the Erase without a count below empties it.
    user.Erase(1);
    WhileShown([](TFormVelomarkUserProfile& d) { EXPECT_EQ(d.session_id, u"AB1"); });
    user.Erase().Click(u"ButtonOK");
    EXPECT_TRUE(Edit());
    EXPECT_EQ(plugin().driverProfile.session, u"");
}

// The handler copies only what each change touched; whatever changed the text, and even when
// session_id was set by someone else in between, session_id is the edit's text after every change.
TEST_F(SessionDialog, TheSessionFollowsTypingErasingAndTheProgramsChanges) {
    // The emoji takes two UTF-16 units, yet erasing one character must remove both and leave "ab",
    // not half a pair.
    user.Type(u"ab\U0001F600").Erase(1);
    WhileShown([](TFormVelomarkUserProfile& d) {
        EXPECT_EQ(d.session_id, u"ab");
        d.SessionIdEdit->SetText(u"xyz");
        EXPECT_EQ(d.session_id, u"xyz");
    });
    user.Type(u"1");
    WhileShown([](TFormVelomarkUserProfile& d) {
        EXPECT_EQ(d.session_id, u"xyz1");
        // Puts the field out of step with the edit. Adding "2" to it would give "q2"; the stored
        // result has to be the edit's whole text, "xyz12".
        d.session_id = u"q";
    });
    user.Type(u"2").Enter();
    EXPECT_TRUE(Edit());
    EXPECT_EQ(plugin().driverProfile.session, u"xyz12");
}

TEST_F(SessionDialog, EnterInTheEditConfirmsAndTheTextIsStoredAsTyped) {
    user.Type(u"  Demo-7 x\u00e9 ").Enter();
    EXPECT_TRUE(Edit());
    // Leading and trailing spaces, inner spaces and the accented letter all arrive unchanged;
    // nothing is trimmed.
    EXPECT_EQ(plugin().driverProfile.session, u"  Demo-7 x\u00e9 ");
    ExpectDialogGone();
}

TEST_F(SessionDialog, TheCloseBoxKeepsTheFormerSession) {
    // The typed text is lost with the dialog, and the false result tells the caller so.
    user.Type(u"XYZ").CloseBox();
    EXPECT_FALSE(Edit());
    EXPECT_EQ(plugin().driverProfile.session, u"former");
    ExpectDialogGone();
}

TEST_F(SessionDialog, EveryCallShowsAFreshDialogWithAnEmptyEdit) {
    user.Type(u"first").Enter();
    EXPECT_TRUE(Edit());
    ExpectDialogGone();
    // Checks the second dialog before anything is typed: neither the edit nor session_id may carry
    // over "first".
    WhileShown([](TFormVelomarkUserProfile& d) {
        EXPECT_EQ(d.SessionIdEdit->Text(), u"");
        EXPECT_EQ(d.session_id, u"");
    });
    user.Enter();
    EXPECT_TRUE(Edit());
    EXPECT_EQ(plugin().driverProfile.session, u"");
    ExpectDialogGone();
    // Two entries, one for each call of Edit.
    EXPECT_EQ(user.Shown().size(), 2u);
}

TEST_F(SessionDialog, WithoutACurrentContextNothingIsShown) {
    host.app->currentContext = nullptr;
    // Would confirm a dialog if one appeared; it is still pending afterwards, which shows that
    // none did.
    user.Enter();
    EXPECT_FALSE(Edit());
    EXPECT_TRUE(user.Shown().empty());
    EXPECT_EQ(user.Pending(), 1u);
    EXPECT_EQ(plugin().driverProfile.session, u"former");
    EXPECT_EQ(host.journal->Count("GetCurrentContext"), 1);
    ExpectDialogGone();
}

TEST_F(SessionDialog, AnErrorWhileShownFreesTheDialogAndGoesOn) {
    // The exception starts inside the modal loop and has to pass through EditUserProfile, which
    // frees the dialog on the way and does not store "typed".
    user.Type(u"typed").Check([](Widgets::TForm&) { throw std::runtime_error("window system failed"); });
    EXPECT_THROW(Edit(), std::runtime_error);
    EXPECT_EQ(plugin().driverProfile.session, u"former");
    ExpectDialogGone();
}

TEST_F(SessionDialog, WithoutAWindowSystemTheDialogEndsAsByTheCloseBox) {
    // The fixture's scripted system is put back before any check, so that the rest of the test and
    // its teardown find it installed.
    Widgets::IWindowSystem* previous = Widgets::SetWindowSystem(nullptr);
    const bool result = Edit();
    Widgets::SetWindowSystem(previous);
    EXPECT_FALSE(result);
    EXPECT_EQ(plugin().driverProfile.session, u"former");
    ExpectDialogGone();
}

}  // namespace
