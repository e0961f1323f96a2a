// Modal showing and the user's actions, through the scripted window system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "widgets/PageControls.h"
#include "widgets/ScriptedWindowSystem.h"
#include "widgets/StdControls.h"

namespace {

using namespace Widgets;
using testing::ElementsAre;

// A dialog with an edit, a default button and a cancel button, and a page control with a list on
// its second page. It records the edit's texts as OnChange sees them.
class Dialog {
public:
    // Tab orders 1 to 4 make Edit the first stop, then OK, Cancel and Pages. The OnChange event is
    // bound to this object's address, so a Dialog must stay where it was built.
    Dialog() {
        form.SetName(u"Dialog");
        edit = Add<TEdit>(&form, u"Edit", 1);
        ok = Add<TButton>(&form, u"OK", 2);
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        cancel = Add<TButton>(&form, u"Cancel", 3);
        cancel->SetModalResult(mrCancel);
        pages = Add<TPageControl>(&form, u"Pages", 4);
        // Without a parent of its own the sheet is first placed on the form; SetPageControl below
        // then moves it into Pages.
        front = Add<TTabSheet>(nullptr, u"Front", 0);
        back = Add<TTabSheet>(nullptr, u"Back", 0);
        front->SetPageControl(pages);
        back->SetPageControl(pages);
        // Leaves the second page, and so the list on it, hidden until something brings it forward.
        pages->SetActivePage(front);
        list = Add<TComboBox>(back, u"List", 0);
        list->SetItems({u"", u"One", u"Two"});
        edit->SetOnChange(MakeNotifyEvent<&Dialog::EditChange>(this));
    }

    // The form owns what is made here, hence the plain new without a matching delete. A null
    // parent stands for the form itself.
    template <class T>
    T* Add(TWinControl* parent, std::u16string name, int tabOrder) {
        auto* c = new T(&form);
        c->SetName(std::move(name));
        c->SetParent(parent ? parent : &form);
        c->SetTabOrder(tabOrder);
        return c;
    }
    void EditChange(TObject*) { texts.push_back(edit->Text()); }

    TForm form{nullptr};
    TEdit* edit;
    TButton *ok, *cancel;
    TPageControl* pages;
    TTabSheet *front, *back;
    TComboBox* list;
    std::vector<std::u16string> texts;
};

class WindowSystem : public testing::Test {
protected:
    TScriptedWindowSystem user;
    // Declared after the scripted system it refers to and before the dialog; members are destroyed
    // in reverse, so the system outlives its installation.
    TWindowSystemScope installed{user};
    Dialog dialog;
};

TEST(ShowModal, WithoutAWindowSystemEndsAtOnceAsByTheCloseBox) {
    // Guards the premise: a scope still installed from elsewhere would make the test meaningless.
    ASSERT_EQ(GetWindowSystem(), nullptr);
    Dialog dialog;
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
    EXPECT_FALSE(dialog.form.IsModal());
}

TEST(ShowModal, AWindowSystemThatReturnsWithoutAResultCountsAsTheCloseBox) {
    struct GivesUp : IWindowSystem {
        // Returns without giving the form a result, which ShowModal has to turn into mrCancel.
        void RunModal(TForm&) override {}
    } givesUp;
    TWindowSystemScope installed(givesUp);
    Dialog dialog;
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
}

TEST_F(WindowSystem, TheFormOpensWithTheFocusOnTheFirstControlInTabOrder) {
    bool modalWhileShown = false;
    // The flag is read from inside the showing, since IsModal is false again once ShowModal has
    // returned.
    user.Check([&](TForm& f) { modalWhileShown = f.IsModal(); });
    dialog.form.ShowModal();
    EXPECT_TRUE(modalWhileShown);
    EXPECT_TRUE(dialog.edit->Focused());
    EXPECT_THAT(user.Shown(), ElementsAre(u"Dialog"));
}

TEST_F(WindowSystem, TypingChangesTheFocusedEditOneCharacterAtATimeAndEnterPressesTheDefaultButton) {
    user.Type(u"ab\U0001F600").Erase(2).Erase().Type(u"c").Enter();
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
    // The emoji is two UTF-16 units but one typed character, so it adds one entry and one erase
    // removes it whole. Erase(2) gives "ab" then "a", and the single Erase gives the empty text.
    EXPECT_THAT(dialog.texts, ElementsAre(u"a", u"ab", u"ab\U0001F600", u"ab", u"a", u"", u"c"));
    EXPECT_THAT(user.Log(), ElementsAre("Type(ab\xF0\x9F\x98\x80)", "Erase(2)", "Erase", "Type(c)", "Enter"));
}

TEST_F(WindowSystem, EnterPressesTheFocusedButtonRatherThanTheDefaultOne) {
    // The focus starts on Edit (1), moves to OK (2), then to Cancel (3), so Enter yields mrCancel
    // although OK is the default.
    user.Tab().Tab().Enter();
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
    EXPECT_TRUE(dialog.cancel->Focused());
    EXPECT_THAT(user.Log(), ElementsAre("Tab", "Tab", "Enter"));
}

TEST_F(WindowSystem, ClickingAButtonGivesTheFormItsResult) {
    user.Click(u"OK");
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
}

TEST_F(WindowSystem, TheCloseBoxEndsWithTheCancelResult) {
    user.Type(u"x").CloseBox().Type(u"never");
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
    // The close box ends the showing at once; the last Type stays queued and counts as one action,
    // whatever its length.
    EXPECT_EQ(user.Pending(), 1u);
}

TEST_F(WindowSystem, AScriptThatRunsOutClosesTheFormByItsCloseBox) {
    user.Type(u"x");
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
    EXPECT_THAT(user.Log(), ElementsAre("Type(x)", "CloseBox (no more actions)"));
}

TEST_F(WindowSystem, PickingAnItemOnAHiddenPageBringsThePageToTheFrontAndRunsOnChange) {
    int changes = 0;
    // MakeNotifyEvent takes a pointer to a method as its template argument, so the count needs a
    // small class rather than a lambda.
    struct Counter {
        int* n;
        void Changed(TObject*) { ++*n; }
    } counter{&changes};
    dialog.list->SetOnChange(MakeNotifyEvent<&Counter::Changed>(&counter));
    // "Two" is at index 2 because the empty item is 0. Picking index 2 again leaves the choice as
    // it was but still runs OnChange, hence two changes.
    user.Pick(u"List", u"Two").Pick(u"List", 2).Enter();
    dialog.form.ShowModal();
    EXPECT_EQ(dialog.pages->ActivePage(), dialog.back);
    EXPECT_EQ(dialog.list->ItemIndex(), 2);
    EXPECT_EQ(changes, 2);
}

TEST_F(WindowSystem, ActionsTheFormCannotTakeRaiseOutOfShowModal) {
    // In turn: Edit is no button, index 3 is past the last item (2), no item reads "Three", and
    // Tab moves the focus to OK, which takes no typing.
    for (auto script : std::vector<void (*)(TScriptedWindowSystem&)>{
             [](TScriptedWindowSystem& u) { u.Click(u"Edit"); },
             [](TScriptedWindowSystem& u) { u.Pick(u"List", 3); },
             [](TScriptedWindowSystem& u) { u.Pick(u"List", u"Three"); },
             [](TScriptedWindowSystem& u) { u.Tab().Type(u"x"); },
         }) {
        script(user);
        // The focus outlasts a showing, so it is cleared to let each script start from the first
        // control in tab order.
        dialog.form.SetActiveControl(nullptr);
        EXPECT_THROW(dialog.form.ShowModal(), EInputError);
        EXPECT_FALSE(dialog.form.IsModal());
        // The refused action has left the queue too, so the next script does not begin with
        // leftovers.
        EXPECT_EQ(user.Pending(), 0u);
    }
}

TEST_F(WindowSystem, AHandlerThatRaisesEndsTheShowingAndAFormIsShownModallyOnceAtATime) {
    // The nested showing is refused and caught inside the first check, so the outer one carries on
    // to the second check, whose exception ends it.
    user.Check([](TForm& f) { EXPECT_THROW(f.ShowModal(), EInvalidOperation); })
        .Check([](TForm&) { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(dialog.form.ShowModal(), std::runtime_error);
    EXPECT_FALSE(dialog.form.IsModal());
    user.Enter();
    // The form can be shown again after the exception, with no state to reset first.
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
}

TEST_F(WindowSystem, AFormShownFromAnActionTakesTheNextActions) {
    Dialog inner;
    inner.form.SetName(u"Inner");
    // Both forms draw on one queue: Inner, opened by the check, takes "in" and the close box; then
    // the check returns and the outer form takes "out" and Enter.
    user.Check([&](TForm&) { EXPECT_EQ(inner.form.ShowModal(), mrCancel); }).Type(u"in").CloseBox().Type(u"out").Enter();
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
    EXPECT_THAT(inner.texts, ElementsAre(u"i", u"in"));
    EXPECT_THAT(dialog.texts, ElementsAre(u"o", u"ou", u"out"));
    EXPECT_THAT(user.Shown(), ElementsAre(u"Dialog", u"Inner"));
}

TEST_F(WindowSystem, FreeingTheFocusedControlTakesTheFocusAway) {
    dialog.form.SetActiveControl(dialog.edit);
    // The form must drop its pointer to the focused control here. dialog.edit dangles from now on,
    // so nothing below may use it.
    delete dialog.edit;
    EXPECT_EQ(dialog.form.ActiveControl(), nullptr);
    dialog.form.SetActiveControl(dialog.list);
    // The list itself is not freed: taking its page out of the page control is enough to lose the
    // focus.
    dialog.back->SetPageControl(nullptr);
    EXPECT_EQ(dialog.form.ActiveControl(), nullptr);
    // Has neither owner nor parent, so it does not belong to the form and cannot take its focus.
    TEdit stranger(nullptr);
    EXPECT_THROW(dialog.form.SetActiveControl(&stranger), EInvalidOperation);
}

}  // namespace
