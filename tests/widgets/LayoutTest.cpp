// Loading layouts: what a layout text makes of a class, and what it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "widgets/Layout.h"
#include "widgets/StdControls.h"

namespace {

using namespace Widgets;
using testing::HasSubstr;

// Text layouts are loaded into a small form class, and the resulting components are checked
// through their accessors; malformed texts must raise ELayoutError. Load passes the text to
// LoadLayout with a table that ties the name NoteClick to the method of this very form, so an
// event line in a layout finds its handler by name. Sample feeds the success test, the BadLayout
// rows feed the parameterized failure test, and the last test fetches loaded components into typed
// pointers.
class TFormSample : public TForm {
public:
    explicit TFormSample(TComponent* owner) : TForm(owner) {}
    // Must match the class on a layout's root line: the OtherRootClass row is refused because it
    // names TFormOther.
    std::string_view ClassName() const override { return "TFormSample"; }
    void Load(std::string_view text) {
        LoadLayout(*this, text, {{"NoteClick", MakeNotifyEvent<&TFormSample::NoteClick>(this)}});
    }
    void NoteClick(TObject* sender) { clickedBy = sender; }
    TObject* clickedBy = nullptr;
};

// Box comes before Go here but has the higher TabOrder, so the text order and the tab order differ
// and the test can tell them apart.
constexpr char Sample[] = R"(
object FormSample: TFormSample
  Caption = 'It''s'#32'#1 '
  BorderStyle = bsToolWindow
  object Box: TGroupBox
    Left = 8
    Top = -3
    Width = 100
    Height = 50
    TabOrder = 1
    object Choice: TComboBox
      Style = csDropDownList
      Items.Strings = (
        ''
        'Caf'#233
        '√ UTF-8')
      ItemIndex = 1
    end
  end
  object Go: TButton
    Anchors = [akRight, akBottom]
    Default = True
    ModalResult = 1
    TabOrder = 0
    OnClick = NoteClick
  end
end
)";

TEST(Layout, MakesTheComponentsWithTheirSettingsOwnedByTheRootAndPlacedInTheirParents) {
    TFormSample form(nullptr);
    form.Load(Sample);
    EXPECT_EQ(form.Name(), u"FormSample");
    // The doubled quote gives one quote and #32 outside quotes is a space, while the #1 inside
    // quotes stays as written.
    EXPECT_EQ(form.Caption(), u"It's #1 ");
    EXPECT_EQ(form.BorderStyle(), bsToolWindow);

    auto* box = dynamic_cast<TGroupBox*>(form.FindComponent(u"Box"));
    auto* choice = dynamic_cast<TComboBox*>(form.FindComponent(u"Choice"));
    auto* go = dynamic_cast<TButton*>(form.FindComponent(u"Go"));
    // A missing name and a wrong class both leave a null pointer, so this has to stop the test
    // before the pointers are used.
    ASSERT_TRUE(box && choice && go);
    // Choice counts too, although it is nested in Box: the root owns components at every depth.
    EXPECT_EQ(form.ComponentCount(), 3);
    EXPECT_EQ(box->Parent(), &form);
    EXPECT_EQ(choice->Parent(), box);
    EXPECT_EQ(choice->Owner(), &form);
    EXPECT_EQ((std::array{box->Left(), box->Top(), box->Width(), box->Height()}), (std::array{8, -3, 100, 50}));
    EXPECT_EQ(choice->Style(), csDropDownList);
    // The empty first item must be kept, or ItemIndex 1 would no longer mean the second entry;
    // #233 becomes U+00E9.
    EXPECT_EQ(choice->Items(), (std::vector<std::u16string>{u"", u"Caf\u00e9", u"\u221a UTF-8"}));
    EXPECT_EQ(choice->ItemIndex(), 1);
    EXPECT_EQ(go->Anchors(), TAnchors::Of({akRight, akBottom}));
    EXPECT_TRUE(go->Default());
    EXPECT_EQ(go->ModalResult(), mrOk);
    // Go has TabOrder 0 and Box 1. Choice is absent because its parent is Box, not the form.
    EXPECT_EQ(form.TabList(), (std::vector<TWinControl*>{go, box}));

    go->Click();
    EXPECT_EQ(form.clickedBy, go);
}

struct BadLayout {
    // Becomes the test's name suffix, so it must be unique among the rows and hold no spaces or
    // punctuation.
    const char* what;
    const char* text;
    // Matched as a substring, so a row may give just part of the message, as UnknownValue does
    // without its line.
    const char* message;
};

class LayoutErrors : public testing::TestWithParam<BadLayout> {};

TEST_P(LayoutErrors, RaiseNamingTheLineAndLeaveNothingBehindInTheOwner) {
    TForm owner(nullptr);
    auto* form = new TFormSample(&owner);
    try {
        form->Load(GetParam().text);
        // Non-fatal, so control still reaches the delete below.
        ADD_FAILURE() << "loaded";
    } catch (const ELayoutError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
    // Deleting the form by hand while its owner lives lets the count show that it has left the
    // owner's list, even after a load that stopped halfway.
    delete form;
    EXPECT_EQ(owner.ComponentCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutErrors,
    testing::Values(
        BadLayout{"OtherRootClass", "object F: TFormOther\nend", "line 1: a layout of TFormOther cannot load into TFormSample"},
        BadLayout{"UnknownClass", "object F: TFormSample\n  object X: TMemo\n  end\nend", "line 2: unknown class TMemo"},
        BadLayout{"UnknownProperty", "object F: TFormSample\n  object X: TEdit\n    Colour = 1\n  end\nend",
                  "line 3: TEdit has no property Colour"},
        BadLayout{"WrongKind", "object F: TFormSample\n  Caption = 12\nend", "line 2: TFormSample.Caption: a text expected"},
        BadLayout{"UnknownValue", "object F: TFormSample\n  BorderStyle = bsDialog\nend", "no value bsDialog"},
        BadLayout{"UnknownHandler", "object F: TFormSample\n  object B: TButton\n    OnClick = Missing\n  end\nend",
                  "line 3: TButton.OnClick: no handler Missing"},
        BadLayout{"DuplicateName", "object F: TFormSample\n  object B: TButton\n  end\n  object B: TLabel\n  end\nend",
                  "line 4: a component of that name already exists"},
        BadLayout{"LabelHoldsNothing", "object F: TFormSample\n  object L: TLabel\n    object B: TButton\n    end\n  end\nend",
                  "line 3: TLabel cannot hold components"},
        BadLayout{"MissingEnd", "object F: TFormSample\n  Caption = 'x'\n", "line 3: 'end' expected"},
        BadLayout{"UnterminatedText", "object F: TFormSample\n  Caption = 'x\nend", "line 2: unterminated text"},
        BadLayout{"TrailingText", "object F: TFormSample\nend\nend", "line 3: text after the end"}),
    [](const auto& p) { return p.param.what; });

TEST(Layout, BindingAComponentRequiresOneOfThatNameAndClass) {
    TFormSample form(nullptr);
    form.Load("object F: TFormSample\n  object B: TButton\n  end\nend");
    TButton* button = nullptr;
    TEdit* edit = nullptr;
    BindComponent(form, button, u"B");
    EXPECT_EQ(button, form.FindComponent(u"B"));
    // B exists but is a TButton, so the TEdit pointer is refused; the next line fails because no
    // component is called C.
    EXPECT_THROW(BindComponent(form, edit, u"B"), ELayoutError);
    EXPECT_THROW(BindComponent(form, button, u"C"), ELayoutError);
}

}  // namespace
