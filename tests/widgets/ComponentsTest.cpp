// Ownership, parents, page controls and drop-down lists of the window library.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/Forms.h"
#include "widgets/PageControls.h"
#include "widgets/StdControls.h"

namespace {

using namespace Widgets;

// Records its own destruction, so that a test sees who freed what.
class TrackedEdit : public TEdit {
public:
    // The list is held by reference, so it has to outlive every edit that reports to it.
    TrackedEdit(TComponent* owner, std::vector<const void*>& freed) : TEdit(owner), freed_(freed) {}
    ~TrackedEdit() override { freed_.push_back(this); }

private:
    std::vector<const void*>& freed_;
};

TEST(Components, AnOwnerFreesWhatItOwnsAndAFreedComponentLeavesItsOwner) {
    std::vector<const void*> freed;
    auto* form = new TForm(nullptr);
    auto* a = new TrackedEdit(form, freed);
    auto* b = new TrackedEdit(form, freed);
    a->SetName(u"A");
    b->SetName(u"B");
    EXPECT_EQ(form->FindComponent(u"B"), b);
    // Names are looked up with their case: "b" does not find "B".
    EXPECT_EQ(form->FindComponent(u"b"), nullptr);
    // The addresses are kept before the objects go, so that no freed pointer is used.
    const std::vector<const void*> expected{a, b};

    delete a;
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->FindComponent(u"A"), nullptr);

    delete form;
    // a comes first from its own delete, b second from the form's. A single entry for a shows that
    // the form did not free it again.
    EXPECT_EQ(freed, expected);
}

TEST(Components, NamesAreUniqueAmongTheComponentsOfOneOwner) {
    TForm form(nullptr);
    auto* a = new TEdit(&form);
    auto* b = new TEdit(&form);
    a->SetName(u"Edit");
    EXPECT_THROW(b->SetName(u"Edit"), EComponentError);
    // The refused name is not kept; the component stays unnamed.
    EXPECT_TRUE(b->Name().empty());
    TForm other(nullptr);
    // Uniqueness is per owner, so the same name is free under another form.
    EXPECT_NO_THROW((new TEdit(&other))->SetName(u"Edit"));
}

TEST(Controls, AParentFreesOnlyTheChildrenItOwnsAndLetsGoOfTheOthers) {
    // Declared before the form, because the form frees ownedElsewhere at the end of the test and
    // that edit still writes here.
    std::vector<const void*> freed;
    TForm owner(nullptr);
    auto* box = new TGroupBox(&owner);
    auto* ownedByBox = new TrackedEdit(box, freed);
    auto* ownedElsewhere = new TrackedEdit(&owner, freed);
    ownedByBox->SetParent(box);
    ownedElsewhere->SetParent(box);
    ASSERT_EQ(box->ControlCount(), 2);

    delete box;
    // Both edits sat in the box, but only the one it owned went with it; the other loses its
    // parent and lives on.
    EXPECT_EQ(freed, (std::vector<const void*>{ownedByBox}));
    EXPECT_EQ(ownedElsewhere->Parent(), nullptr);
}

TEST(Controls, AControlCannotBecomeItsOwnAncestor) {
    TForm form(nullptr);
    auto* outer = new TGroupBox(&form);
    auto* inner = new TGroupBox(&form);
    outer->SetParent(&form);
    inner->SetParent(outer);
    // inner already lies within outer, so this would close a loop; the call throws and leaves the
    // former parent in place.
    EXPECT_THROW(outer->SetParent(inner), EComponentError);
    EXPECT_EQ(outer->Parent(), &form);
}

TEST(Controls, ResizingAParentKeepsAnchoredChildrenAtTheirEdges) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* corner = new TButton(&form);
    auto* wide = new TEdit(&form);
    corner->SetParent(&form);
    wide->SetParent(&form);
    corner->SetBounds(200, 160, 90, 30);
    corner->SetAnchors(TAnchors::Of({akRight, akBottom}));
    wide->SetBounds(10, 10, 280, 20);
    wide->SetAnchors(TAnchors::Of({akLeft, akTop, akRight}));

    // The form grows by 50 across and 20 down. The corner button keeps its distances to the right
    // and bottom edges, moving from 200 to 250 and from 160 to 180. The wide edit is held at both
    // sides, so it stays at 10 and stretches from 280 to 330.
    form.SetClientWidth(350);
    form.SetClientHeight(220);
    EXPECT_EQ(corner->Left(), 250);
    EXPECT_EQ(corner->Top(), 180);
    EXPECT_EQ(corner->Width(), 90);
    EXPECT_EQ(wide->Left(), 10);
    EXPECT_EQ(wide->Width(), 330);
}

TEST(PageControls, SettingThePageControlAttachesAndDetachesWithoutChangingTheActivePage) {
    TForm editor(nullptr);
    auto* pages = new TPageControl(&editor);
    pages->SetParent(&editor);
    auto* first = new TTabSheet(&editor);
    first->SetPageControl(pages);
    pages->SetActivePage(first);

    // Without an owner, as the plug-in's own page is; attaching makes the page control its parent
    // but not its owner.
    TTabSheet sheet(nullptr);
    sheet.SetPageControl(pages);
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->Pages(1), &sheet);
    EXPECT_EQ(sheet.Parent(), pages);
    EXPECT_EQ(pages->ActivePage(), first);

    sheet.SetPageControl(nullptr);
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(sheet.Parent(), nullptr);
    // A sheet in no page control reports index -1.
    EXPECT_EQ(sheet.PageIndex(), -1);
}

TEST(PageControls, DetachingTheActivePageActivatesTheNextOne) {
    TPageControl pages(nullptr);
    TTabSheet a(nullptr), b(nullptr), c(nullptr);
    for (TTabSheet* s : {&a, &b, &c}) s->SetPageControl(&pages);
    pages.SetActivePage(&b);
    // c moves up into b's place and becomes active. When c, now the last page, is detached as
    // well, there is no next one and the choice falls back to a.
    b.SetPageControl(nullptr);
    EXPECT_EQ(pages.ActivePage(), &c);
    c.SetPageControl(nullptr);
    EXPECT_EQ(pages.ActivePage(), &a);
    // A page that is no longer attached cannot be made active.
    EXPECT_THROW(pages.SetActivePage(&c), EInvalidOperation);
}

TEST(PageControls, AFreedPageControlLetsGoOfPagesItDoesNotOwn) {
    TTabSheet sheet(nullptr);
    {
        // The inner block ends the page control's life before the sheet's, so the sheet must be
        // left without a dangling pointer to it.
        TPageControl pages(nullptr);
        sheet.SetPageControl(&pages);
    }
    EXPECT_EQ(sheet.PageControl(), nullptr);
    EXPECT_EQ(sheet.Parent(), nullptr);
}

// Counts the change events a list or edit raises.
struct ChangeCounter {
    int changes = 0;
    void Changed(TObject*) { ++changes; }
    TNotifyEvent Handler() { return MakeNotifyEvent<&ChangeCounter::Changed>(this); }
};

TEST(ComboBox, SettingItemIndexFromCodeRunsNoChangeButEveryPickDoes) {
    TComboBox list(nullptr);
    ChangeCounter counter;
    list.SetItems({u"", u"One", u"Two"});
    list.SetOnChange(counter.Handler());

    // Setting the index from code updates the text silently, so a handler does not run when a
    // program fills in the selection.
    list.SetItemIndex(2);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(list.Text(), u"Two");
    list.Pick(1);
    // Picking the item already selected still counts as a pick, so two picks give two changes.
    list.Pick(1);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(list.ItemIndex(), 1);

    // Only indexes 0 to 2 exist. From code, 3 clears the selection to -1, while a pick of 3 throws
    // and raises no change.
    list.SetItemIndex(3);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_THROW(list.Pick(3), EInvalidOperation);
    EXPECT_EQ(counter.changes, 2);
}

TEST(Edit, EveryChangeOfTheTextRunsOnChange) {
    TEdit edit(nullptr);
    ChangeCounter counter;
    edit.SetOnChange(counter.Handler());
    edit.SetText(u"a");
    // The text is already "a", so this raises nothing; the first and third calls make the two
    // changes.
    edit.SetText(u"a");
    edit.SetText(u"");
    EXPECT_EQ(counter.changes, 2);
}

// Typing at the end and erasing from there change only the end, and say so, one change each.
TEST(Edit, TypingAndErasingAtTheEndTellWhatTheyKept) {
    TEdit edit(nullptr);
    ChangeCounter counter;
    edit.SetOnChange(counter.Handler());
    // The counts are running totals; lengthBefore and kept describe the latest real change, in
    // UTF-16 units.
    struct Step {
        void (*act)(TEdit&);
        std::u16string text;
        int changes;
        std::size_t lengthBefore, kept;
    };
    // The emoji adds two units, so EraseEnd(2) takes exactly it away: 4 before, 2 kept. Erasing
    // more than there is empties the text. Steps that change nothing leave both the count and the
    // last change as they were. SetText reports 0 kept even where "xyz" and "xyw" begin alike.
    const Step steps[] = {
        {[](TEdit& e) { e.AppendText(u"ab"); }, u"ab", 1, 0, 0},
        {[](TEdit& e) { e.AppendText(u"\U0001F600"); }, u"ab\U0001F600", 2, 2, 2},
        {[](TEdit& e) { e.AppendText(u""); }, u"ab\U0001F600", 2, 2, 2},
        {[](TEdit& e) { e.EraseEnd(2); }, u"ab", 3, 4, 2},
        {[](TEdit& e) { e.EraseEnd(5); }, u"", 4, 2, 0},
        {[](TEdit& e) { e.EraseEnd(1); }, u"", 4, 2, 0},
        {[](TEdit& e) { e.AppendText(u"xyz"); }, u"xyz", 5, 0, 0},
        {[](TEdit& e) { e.SetText(u"xyw"); }, u"xyw", 6, 3, 0},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        steps[i].act(edit);
        EXPECT_EQ(edit.Text(), steps[i].text);
        EXPECT_EQ(counter.changes, steps[i].changes);
        EXPECT_EQ(edit.LastChange().lengthBefore, steps[i].lengthBefore);
        EXPECT_EQ(edit.LastChange().kept, steps[i].kept);
    }
}

TEST(Events, BoundMethodsCompareByObjectAndMethod) {
    ChangeCounter a, b;
    // Two separately made handlers are equal when object and method agree; the same method on
    // another object is not.
    EXPECT_EQ(a.Handler(), a.Handler());
    EXPECT_NE(a.Handler(), b.Handler());
    EXPECT_FALSE(TNotifyEvent{});
}

TEST(Application, CreateFormMakesAFormOwnedByTheApplication) {
    TForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Owner(), Application);
    const int count = Application->ComponentCount();
    // Freeing also takes the form out of the application's components, and the variable becomes
    // null.
    FreeAndNil(form);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), count - 1);
}

}  // namespace
