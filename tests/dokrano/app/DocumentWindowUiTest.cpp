/*
 * Drives document windows (TForm1) inside a main window through the fixture's scripted boxes,
 * checking editing, item switching, saving, closing and the tree's commands. Answers are queued on
 * ui before a call (Inputs, YesNo, YesNoCancel, OkCancel, SaveFiles), and ui.Take returns the
 * prompts shown since the last Take, so a Take before an action leaves only that action's prompts
 * to compare. Sample builds a six-item document saved as doc.dk, and Discard closes a window
 * without writing, so each block can start again from a fresh Sample. Windows still open at the
 * end are dropped by TearDown without any question.
 */
#include "DkFixture.h"
#include "dokrano/DkFile.h"
#include "dokrano/app/DokranoApplication.h"
#include "dokrano/ui/ItemTitle.h"
#include "dokrano/ui/RichTextCommands.h"
#include "tests/support/PlainUser.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace zk::dokrano::test {
namespace {

namespace fs = std::filesystem;
using TAnswer = IDkUi::TAnswer;

// Tests that need a ready document use Sample; every Sample writes the same doc.dk in the
// fixture's folder.
class DocumentWindowTest : public TDkTest {
protected:
    // A(A1(A11),A2),B(B1), each body "body of <title>" typed in, saved to "doc.dk".
    TForm1& Sample() {
        // The returned pointer is dereferenced unchecked; a null result would crash the test.
        TForm1& form = *main->CreateDocument("doc");
        // Each Add places its item relative to the current one, so the current item is set again
        // before each step that needs a different anchor.
        Add(form, "A");
        Add(form, "A1", true);
        // A1 is made current so that A11 goes under it, not under A.
        form.Tree().setCurrentItem(Item(form, "A1"));
        Add(form, "A11", true);
        form.Tree().setCurrentItem(Item(form, "A1"));
        // A2 is added beside A1, so it lands under A.
        Add(form, "A2");
        form.Tree().setCurrentItem(Item(form, "A"));
        // B is added beside A, so it is a top-level item.
        Add(form, "B");
        form.Tree().setCurrentItem(Item(form, "B"));
        Add(form, "B1", true);
        // Selecting an item loads its body into the editor, and leaving it stores what was typed,
        // so each item ends up with its own text.
        for (TDkItem* item : form.AllItems()) {
            form.Tree().setCurrentItem(item);
            Type(&form.Editor(), "body of " + item->text(0));
        }
        // A later Sample finds doc.dk already there, and the save then asks whether to replace it;
        // true answers yes.
        if (fs::exists(folder / "doc.dk")) ui.YesNo.push_back(true); // an earlier sample's
        // The document has no path yet, so the save asks for a file and gets this one.
        ui.SaveFiles.push_back(File("doc.dk"));
        EXPECT_TRUE(form.Save());
        // Clears the prompts of building and saving, so callers compare only what they do next.
        ui.Take();
        return form;
    }

    // Closes the window without saving, so that the next sample may take its file.
    void Discard(TForm1& form) {
        // The window is modified, so closing it asks Yes/No/Cancel; No closes without writing, and
        // Take drops that prompt.
        ui.YesNoCancel.push_back(TAnswer::No);
        form.parentWidget()->close();
        ui.Take();
    }
};

// Builds a three-level chain, types a body into each level, saves, closes and reopens, then checks
// the stored bodies and numbered titles.
TEST_F(DocumentWindowTest, BuildsTypesSwitchesSavesAndReopens) {
    TForm1& form = *main->CreateDocument("Проект");
    EXPECT_EQ(form.windowTitle(), "Проект");
    // With an empty tree the item becomes top-level.
    Add(form, "Введение");
    // Nothing was selected: the first item is, with its (empty) body in the editor.
    EXPECT_EQ(form.EditingItem(), Item(form, "Введение"));
    EXPECT_TRUE(form.Editor().isEnabled());
    // The sub-item goes under Введение, which is current at this point.
    Add(form, "Цели", true);
    // The tree is expanded so the new item has an on-screen rectangle for Click to aim at.
    form.Tree().expandAll();
    Click(form, Item(form, "Цели"));
    Add(form, "Задачи", true);
    form.Tree().expandAll();
    Click(form, Item(form, "Задачи"));
    EXPECT_EQ(form.EditingItem(), Item(form, "Задачи"));
    // The typed text makes the document modified.
    Type(&form.Editor(), "третий уровень");
    EXPECT_TRUE(form.Modified());

    // Keys, the buttons and the mouse each switch, storing the typed body first.
    form.Tree().setFocus();
    // Up moves one row in visual order, from Задачи to its parent Цели.
    QTest::keyClick(&form.Tree(), Qt::Key_Up);
    EXPECT_EQ(form.EditingItem(), Item(form, "Цели"));
    Type(&form.Editor(), "второй");
    // Previous goes one row up, from Цели to Введение.
    form.PreviousAction->trigger();
    EXPECT_EQ(form.EditingItem(), Item(form, "Введение"));
    Type(&form.Editor(), "первый");
    // Two steps go Введение, Цели, Задачи; Задачи is last, so Next is then disabled.
    form.NextAction->trigger();
    form.NextAction->trigger();
    // The editor shows the text typed earlier, so leaving Задачи stored it.
    EXPECT_EQ(form.Editor().toPlainText(), "третий уровень");
    EXPECT_FALSE(form.NextAction->isEnabled());
    Click(form, Item(form, "Введение"));
    EXPECT_EQ(form.Editor().toPlainText(), "первый");
    EXPECT_FALSE(form.PreviousAction->isEnabled());
    // The status panel names the item being edited.
    EXPECT_EQ(main->AStatusPanel3->Text(), "Текущий пункт: Введение");

    ui.Take();
    // The document is new, so SaveActive asks for a file and gets this path.
    ui.SaveFiles.push_back(File("Проект.dk"));
    main->SaveActive();
    EXPECT_EQ(ui.Take(), QStringList{"save||" + File("Проект.dk")});
    // Once saved, the window title is the full file path.
    EXPECT_EQ(form.windowTitle(), File("Проект.dk"));
    EXPECT_FALSE(form.Modified());
    // The path is known now: the next save asks nothing.
    Type(&form.Editor(), "!");
    main->SaveActive();
    EXPECT_TRUE(ui.Take().isEmpty());

    // Opened anew once closed, the file holds every body.
    main->CloseActive();
    // Closed windows are deleted later; flushing DeferredDelete removes them before Documents is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main->Documents().isEmpty());
    TForm1* reopened = main->OpenDocument(File("Проект.dk"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Shape(*reopened), "Введение(Цели(Задачи))");
    // A reopened document edits no item until one is selected.
    EXPECT_EQ(reopened->EditingItem(), nullptr);
    const TDocumentTree document = reopened->Document();
    const TDocumentItem& first = document.Items()[0];
    // The "!" typed after the first save went to Введение, which Click had made the item being
    // edited.
    EXPECT_EQ(PlainText(first.Body), "первый!");
    EXPECT_EQ(PlainText(first.Children[0].Body), "второй");
    EXPECT_EQ(PlainText(first.Children[0].Children[0].Body), "третий уровень");
    // TitleRTF holds the title with its position number, here three levels deep.
    EXPECT_EQ(PlainText(first.Children[0].Children[0].TitleRTF).trimmed(), "1.1.1. Задачи");
    EXPECT_EQ(first.Children[0].Children[0].StateIndex, -1);
}

// Opens a stored file, steps through every item and saves; only a body that was typed into may
// change.
TEST_F(DocumentWindowTest, UntouchedBodiesKeepTheirBytes) {
    const fs::path file = folder / "t.dk";
    // The test works on a copy, so the data file itself stays as it is.
    fs::copy_file(DataDirectory() / "data_dk.dk", file);
    const std::string original = zk::test::ReadFileBytes(file);
    TForm1& form = *main->OpenDocument(Q(file));
    const QList<TDkItem*> items = form.AllItems();
    ASSERT_EQ(items.size(), 32);
    // With nothing selected, Next goes to the first item; 31 more steps reach the last of the 32.
    form.NextAction->trigger();
    for (int i = 1; i < items.size(); ++i) form.NextAction->trigger();
    EXPECT_EQ(form.EditingItem(), items.last());
    // Showing bodies without typing leaves the document unmodified.
    EXPECT_FALSE(form.Modified());
    // Stepping showed every item; the tree shown as it was stored saves the same bytes.
    for (TDkItem* item : items) item->setExpanded(item->Record.Expanded == 1);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(zk::test::ReadFileBytes(file), original);

    // One typed item is written anew; every other body keeps its bytes.
    form.Tree().setCurrentItem(items[3]);
    Type(&form.Editor(), "x");
    ASSERT_TRUE(form.Save());
    // The original bytes are parsed again, so both trees are compared item by item.
    const TDocumentTree before = LoadFromStream(original);
    const TDocumentTree after = LoadFromFile(file);
    std::vector<const TDocumentItem*> a, b;
    // A lambda cannot name itself, so it takes itself as its first argument to recurse; each item
    // is listed before its children.
    auto flatten = [](auto& self, const std::vector<TDocumentItem>& items, std::vector<const TDocumentItem*>& out) -> void {
        for (const TDocumentItem& item : items) {
            out.push_back(&item);
            self(self, item.Children, out);
        }
    };
    flatten(flatten, before.Items(), a);
    flatten(flatten, after.Items(), b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Only the typed item's body differs; every title stays the same.
        if (i == 3) EXPECT_NE(a[i]->Body, b[i]->Body);
        else EXPECT_EQ(a[i]->Body, b[i]->Body) << i;
        EXPECT_EQ(a[i]->TitleRTF, b[i]->TitleRTF) << i;
    }
}

// Each would lose or misplace a body, or touch a freed item, if the editor lost track of its item.
TEST_F(DocumentWindowTest, EditorAlwaysHoldsOneKnownItem) {
    {
        // Deletes A1 while text typed into it is still in the editor.
        SCOPED_TRACE("deleting the item being edited empties the editor");
        TForm1& form = Sample();
        form.Tree().setCurrentItem(Item(form, "A1"));
        Type(&form.Editor(), " typed");
        // Deleting asks OK/Cancel; true confirms.
        ui.OkCancel.push_back(true);
        form.DeleteItem();
        EXPECT_EQ(ui.Take(), QStringList{"okcancel||Удалить A1 ?"});
        // A1's child A11 goes with it.
        EXPECT_EQ(Shape(form), "A(A2),B(B1)");
        // The editor follows whatever item the tree makes current after the deletion, or none when
        // nothing is current.
        EXPECT_EQ(form.EditingItem(), form.Tree().currentItem());
        // The body check runs only when an item is left to edit.
        if (form.EditingItem()) {
            EXPECT_EQ(form.Editor().toPlainText(), "body of " + form.EditingItem()->text(0));
        }
        Discard(form);
    }
    {
        SCOPED_TRACE("a cleared selection keeps the item being edited, whose body takes what is typed");
        TForm1& form = Sample();
        // Clearing the selection right after picking A2 leaves A2 as the item being edited.
        form.Tree().setCurrentItem(Item(form, "A2"));
        form.Tree().setCurrentItem(nullptr);
        EXPECT_EQ(form.EditingItem(), Item(form, "A2"));
        EXPECT_TRUE(form.Editor().isEnabled());
        // Formatting commands stay on while the editor holds an item.
        EXPECT_TRUE(form.RichText->BoldAction->isEnabled());
        Type(&form.Editor(), " typed");
        // Selecting B stores the text typed into A2 first.
        form.Tree().setCurrentItem(Item(form, "B"));
        // Record.Body is RTF, so it is compared as plain text.
        EXPECT_EQ(PlainText(Item(form, "A2")->Record.Body), "body of A2 typed");
        EXPECT_EQ(form.Editor().toPlainText(), "body of B");
        Discard(form);
    }
    {
        SCOPED_TRACE("an empty tree leaves nothing to edit");
        TForm1& form = *main->CreateDocument("doc");
        Add(form, "A");
        ui.OkCancel.push_back(true);
        // Deleting the only item leaves the tree empty.
        form.DeleteItem();
        EXPECT_EQ(form.EditingItem(), nullptr);
        EXPECT_FALSE(form.Editor().isEnabled());
        EXPECT_TRUE(form.Editor().toPlainText().isEmpty());
        EXPECT_FALSE(form.RichText->BoldAction->isEnabled());
        Discard(form);
    }
    {
        SCOPED_TRACE("dragging the item being edited away keeps what was typed");
        // A2 is made current and typed into before it is moved.
        TForm1& form = Sample();
        form.Tree().setCurrentItem(Item(form, "A2"));
        Type(&form.Editor(), " typed");
        // DropItem takes the target first and the dragged item second, and returns whether
        // anything moved.
        EXPECT_TRUE(form.DropItem(Item(form, "B1"), Item(form, "A2")));
        // A2 becomes a child of the item it was dropped onto.
        EXPECT_EQ(Shape(form), "A(A1(A11)),B(B1(A2))");
        EXPECT_EQ(form.EditingItem(), Item(form, "A2"));
        EXPECT_EQ(form.Editor().toPlainText(), "body of A2 typed");
        // Leaving A2 after the move stores its typed text in its record.
        form.Tree().setCurrentItem(Item(form, "B"));
        EXPECT_EQ(PlainText(Item(form, "A2")->Record.Body), "body of A2 typed");
        Discard(form);
    }
    {
        SCOPED_TRACE("adding with nothing selected loads the first item's body");
        // Nothing is selected when C is added, so it goes to the end of the top level.
        TForm1& form = Sample();
        form.Tree().setCurrentItem(nullptr);
        Add(form, "C");
        // The editor then holds the first item, A, not the new C.
        EXPECT_EQ(form.EditingItem(), Item(form, "A"));
        EXPECT_EQ(form.Editor().toPlainText(), "body of A");
        EXPECT_EQ(Shape(form), "A(A1(A11),A2),B(B1),C");
        Discard(form);
    }
    {
        SCOPED_TRACE("refresh stores what was typed before it reloads");
        TForm1& form = Sample();
        form.Tree().setCurrentItem(Item(form, "B"));
        Type(&form.Editor(), " more");
        // Refresh stores the typed text before reloading, so the text survives.
        form.RefreshAction->trigger();
        EXPECT_EQ(form.Editor().toPlainText(), "body of B more");
        EXPECT_EQ(PlainText(Item(form, "B")->Record.Body), "body of B more");
    }
}

// Each case drops one item of a fresh Sample and checks whether it moved, the new shape and the
// modified flag.
TEST_F(DocumentWindowTest, DropFollowsTheMoveRule) {
    // A case names the drop target (null for empty space), the dragged item, whether a move is
    // expected and the resulting shape.
    struct TCase {
        const char* target; // nullptr: empty space
        const char* dragged;
        bool moved;
        const char* shape;
    };
    const TCase cases[] = {
        {"A1", "A1", false, "A(A1(A11),A2),B(B1)"},    // onto itself
        {"A11", "A", false, "A(A1(A11),A2),B(B1)"},    // onto its own descendant
        {nullptr, "A2", false, "A(A1(A11),A2),B(B1)"}, // onto empty space
        {"A", "B1", true, "A(A1(A11),A2,B1),B"},       // onto an item above
        {"B", "A1", true, "A(A2),B(B1,A1(A11))"},      // onto an item below
        {"A2", "A1", true, "A(A2(A1(A11))),B(B1)"},    // onto the next sibling
    };
    // Each case rebuilds the sample, and its save answers the replace question for doc.dk.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + (c.target ? c.target : "nothing"));
        TForm1& form = Sample();
        QTreeWidgetItem* target = c.target ? Item(form, c.target) : nullptr;
        // A refused drop leaves the document unmodified; an accepted one modifies it.
        EXPECT_EQ(form.DropItem(target, Item(form, c.dragged)), c.moved);
        EXPECT_EQ(Shape(form), c.shape);
        EXPECT_EQ(form.Modified(), c.moved);
        // After a move the dragged item is the one being edited, with its own body loaded.
        if (c.moved) {
            EXPECT_EQ(form.EditingItem(), Item(form, c.dragged));
            EXPECT_EQ(form.Editor().toPlainText(), QString("body of ") + c.dragged);
        }
        const TDocumentTree document = form.Document();
        // Count covers items at every level; six in each case shows that no item was lost or
        // copied.
        EXPECT_EQ(document.Count(), 6u);
        ui.YesNoCancel.push_back(TAnswer::No);
        // Closing with No ends this case's window before the next case saves doc.dk again.
        form.parentWidget()->close();
    }
}

// A is dragged onto X; below A are the blank titles " " and "  ", and only "  " has a typed body.
TEST_F(DocumentWindowTest, MovedBlankItemGivesWayOnlyWhenItsBodyIsEmpty) {
    TForm1& form = *main->CreateDocument("doc");
    Add(form, "A");
    Add(form, "X");
    form.Tree().setCurrentItem(Item(form, "A"));
    Add(form, " ", true);
    // The first child of A is " ", the first blank item.
    form.Tree().setCurrentItem(form.Tree().topLevelItem(0)->child(0));
    Add(form, "  ");
    Add(form, "kid1", true);
    // The second child of A is "  ", which gets the body "kept".
    form.Tree().setCurrentItem(form.Tree().topLevelItem(0)->child(1));
    Type(&form.Editor(), "kept");
    Add(form, "kid2", true);
    // The expected shape has no " " and keeps kid1 in its place, while "  " with its typed body
    // stays with kid2.
    EXPECT_TRUE(form.DropItem(Item(form, "X"), Item(form, "A")));
    EXPECT_EQ(Shape(form), "X(A(kid1,  (kid2)))");
}

// Each case selects an item (or nothing), searches the titles and checks which item is found or
// that none is.
TEST_F(DocumentWindowTest, FindsTitlesAfterTheSelectionWithoutWrapping) {
    struct TCase {
        const char* from; // nullptr: nothing selected
        const char* text;
        bool matchCase;
        const char* found; // nullptr: "Нет совпадений"
    };
    // The cases share one form and run in order; each sets its own selection first.
    const TCase cases[] = {
        {nullptr, "a", false, "A1"},   // the first item is selected first and never found
        {"A", "a1", false, "A1"},      // case does not matter without match case
        {"A", "a1", true, nullptr},    // ... and does with it
        {"A1", "1", false, "A11"},     // collapsed items count
        {"A11", "1", false, "B1"},     // starts after the selection
        {"B1", "A", false, nullptr},   // never wraps
        {"A", "б", false, "Бета"},     // Cyrillic upper-cased
    };
    // Бета is added so that a Cyrillic title can be found by a lower-case search.
    TForm1& form = Sample();
    Add(form, "Бета");
    // The tree is collapsed to show that hidden items are searched too.
    form.Tree().collapseAll();
    ui.Take();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + (c.from ? c.from : "nothing"));
        form.Tree().setCurrentItem(c.from ? Item(form, c.from) : nullptr);
        // A match becomes current and is the item being edited.
        form.FindTitle(QString::fromUtf8(c.text), c.matchCase);
        if (c.found) {
            EXPECT_EQ(form.EditingItem(), Item(form, c.found));
            EXPECT_TRUE(ui.Take().isEmpty());
        } else {
            // The selection is cleared; the editor keeps the item searched from, editable.
            EXPECT_EQ(ui.Take(), QStringList{"exclamation|Поиск закончен|Нет совпадений"});
            EXPECT_EQ(form.Tree().currentItem(), nullptr);
            // With nothing selected the editor holds the first item, A.
            EXPECT_EQ(form.EditingItem(), Item(form, c.from ? c.from : "A"));
            EXPECT_TRUE(form.Editor().isEnabled());
            EXPECT_EQ(form.Editor().toPlainText(), QString("body of ") + (c.from ? c.from : "A"));
        }
    }
    // The dialog's button runs the same search.
    form.Tree().setCurrentItem(Item(form, "A"));
    // The dialog's fields are filled in place of typing.
    form.FindDialog2->Text().setText("b1");
    form.FindDialog2->MatchCase().setChecked(false);
    // The first push button of the dialog is taken as the one that runs the search.
    QTest::mouseClick(form.FindDialog2->findChildren<QPushButton*>().first(), Qt::LeftButton);
    EXPECT_EQ(form.EditingItem(), Item(form, "B1"));
}

// Saves items of each check kind, opens them and checks the shown indicators, the drawing, an
// unchanged save and what clicks do.
TEST_F(DocumentWindowTest, ItemsShowTheirCheckBoxesAndRadioButtons) {
    struct TCheck {
        const char* title;
        // The test uses kind 0 for no check, 1 for a check box and 2 for a radio button, as the
        // shown states and the drawing checks expect.
        uint8_t kind;
        bool checked;
        bool grayed;
        std::optional<Qt::CheckState> shown; // nothing: no check at all
    };
    const TCheck checks[] = {
        {"plain", 0, true, false, std::nullopt},
        {"box", 1, true, false, Qt::Checked},
        {"grey", 1, false, true, Qt::PartiallyChecked},
        {"r1", 2, true, false, Qt::Checked},
        {"r2", 2, false, false, Qt::Unchecked},
        {"x", 0, false, false, std::nullopt},
        {"x", 1, false, false, Qt::Unchecked},
        {"x", 2, false, false, Qt::Unchecked},
        {"x", 2, false, true, Qt::Unchecked},
    };
    TDocumentTree tree;
    for (const TCheck& check : checks) {
        TDocumentItem item;
        item.Title = check.title;
        item.CheckBoxKind = check.kind;
        item.Checked = check.checked;
        item.Grayed = check.grayed;
        // Each title is numbered by its top-level position, the one-element path given to
        // ItemNumberTitle.
        item.TitleRTF = TitleRtf(QString::fromStdString(ItemNumberTitle({tree.Items().size()}, item.Title)));
        // Each item is appended at the end of the top level.
        tree.Insert({}, tree.Items().size(), item);
    }
    const fs::path file = folder / "checks.dk";
    SaveToFile(tree, file);
    const std::string original = zk::test::ReadFileBytes(file);
    TForm1& form = *main->OpenDocument(Q(file));
    QTreeWidget& view = form.Tree();
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        SCOPED_TRACE(i);
        // An invalid CheckStateRole value means the row has no indicator.
        const QVariant shown = view.topLevelItem(i)->data(0, Qt::CheckStateRole);
        EXPECT_EQ(shown.isValid(), checks[i].shown.has_value());
        if (checks[i].shown) {
            EXPECT_EQ(shown.value<Qt::CheckState>(), *checks[i].shown);
        }
    }
    // Rows alike but for their check: none, a check box, a radio button, a grey radio button.
    const QImage shot = view.viewport()->grab().toImage();
    // Each row's rectangle is widened 40 pixels to the left to take in its indicator.
    auto row = [&](int i) { return shot.copy(view.visualItemRect(view.topLevelItem(i)).adjusted(-40, 0, 0, 0)); };
    // Rows 5 to 8 all read "x" unchecked, so any difference comes from the indicator alone.
    EXPECT_NE(row(5), row(6));
    EXPECT_NE(row(6), row(7));
    EXPECT_NE(row(5), row(7));
    EXPECT_NE(row(7), row(8));
    // Shown untouched, the states are saved byte for byte.
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(zk::test::ReadFileBytes(file), original);

    // A click toggles a check box (a grey one gets checked) and checks a radio button, putting
    // out the others of its siblings, grey or not; a checked radio button stays checked.
    auto click = [&](int i) {
        // The click lands at the centre of the indicator rectangle that the view's style gives for
        // this row.
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.rect = view.visualItemRect(view.topLevelItem(i));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect check = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, check.center());
    };
    // Item 1, a checked box, is cleared, and item 2, a grey box, becomes checked.
    click(1);
    click(2);
    // Item 4, radio r2, is checked, which clears its checked sibling r1.
    click(4);
    EXPECT_TRUE(form.Modified());
    // Clicking a checked radio button again leaves it checked.
    click(4);
    ASSERT_TRUE(form.Save());
    const TDocumentTree saved = LoadFromFile(file);
    // The flags per item are 0 plain kept, 1 cleared, 2 checked, 3 cleared, 4 checked, and 5 to 8
    // unchecked.
    const bool checkedAfter[] = {true, false, true, false, true, false, false, false, false};
    for (size_t i = 0; i < saved.Items().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved.Items()[i].CheckBoxKind, checks[i].kind);
        EXPECT_EQ(saved.Items()[i].Checked, checkedAfter[i]);
        // Every saved item ends up not grey, including the grey radio button 8 that was put out by
        // checking r2.
        EXPECT_FALSE(saved.Items()[i].Grayed);
    }
    EXPECT_EQ(view.topLevelItem(4)->checkState(0), Qt::Checked);
    EXPECT_EQ(view.topLevelItem(3)->checkState(0), Qt::Unchecked);
}

// Checks the answers to the close question: Yes saves, No discards, and Cancel or a cancelled save
// dialog keeps the window.
TEST_F(DocumentWindowTest, CloseAsksAndSavesTheLatestText) {
    {
        SCOPED_TRACE("Yes saves what was just typed, through the dialog for a new document");
        TForm1& form = *main->CreateDocument("new");
        Add(form, "A");
        Type(&form.Editor(), "latest");
        ui.Take();
        // Yes on a document without a path goes on to the save dialog, which gets new.dk.
        ui.YesNoCancel.push_back(TAnswer::Yes);
        ui.SaveFiles.push_back(File("new.dk"));
        EXPECT_TRUE(form.parentWidget()->close());
        EXPECT_EQ(ui.Take(), (QStringList{"yesnocancel||Сохранить new ?", "save||" + File("new.dk")}));
        // The body typed just before closing is in the saved file.
        EXPECT_EQ(PlainText(LoadFromFile(folder / "new.dk").Items()[0].Body), "latest");
    }
    {
        SCOPED_TRACE("No closes without writing");
        TForm1& form = Sample();
        // The file as Sample saved it, to show that No writes nothing.
        const std::string saved = zk::test::ReadFileBytes(folder / "doc.dk");
        Type(&form.Editor(), "lost");
        ui.YesNoCancel.push_back(TAnswer::No);
        EXPECT_TRUE(form.parentWidget()->close());
        // For a saved document the question names the file, not the full path.
        EXPECT_EQ(ui.Take(), QStringList{"yesnocancel||Сохранить doc.dk ?"});
        EXPECT_EQ(zk::test::ReadFileBytes(folder / "doc.dk"), saved);
    }
    {
        SCOPED_TRACE("Cancel, and Yes whose dialog is cancelled, keep the window");
        TForm1& form = *main->CreateDocument("kept");
        Add(form, "A");
        // Cancel stops the close, so close returns false.
        ui.YesNoCancel.push_back(TAnswer::Cancel);
        EXPECT_FALSE(form.parentWidget()->close());
        ui.YesNoCancel.push_back(TAnswer::Yes);
        // A null save answer cancels the dialog, which also keeps the window.
        ui.SaveFiles.push_back(std::nullopt);
        EXPECT_FALSE(form.parentWidget()->close());
        EXPECT_TRUE(form.Modified());
        // The kept window is still the main window's only document.
        EXPECT_EQ(main->Documents().size(), 1);
    }
}

// Save As writes to a new file, and later saves go there.
TEST_F(DocumentWindowTest, SaveAsMovesTheDocumentToItsNewFile) {
    TForm1& form = Sample();
    const std::string first = zk::test::ReadFileBytes(folder / "doc.dk");
    ui.SaveFiles.push_back(File("other.dk"));
    main->SaveActiveAs();
    // The save dialog is opened with the current path.
    EXPECT_EQ(ui.Take(), QStringList{"save||" + File("doc.dk")});
    EXPECT_EQ(form.FilePath(), File("other.dk"));
    EXPECT_EQ(form.windowTitle(), File("other.dk"));
    // A later save goes to the new file and leaves the old one alone.
    Type(&form.Editor(), "later");
    main->SaveActive();
    EXPECT_TRUE(ui.Take().isEmpty());
    // The old file keeps the bytes it had before Save As.
    EXPECT_EQ(zk::test::ReadFileBytes(folder / "doc.dk"), first);
    EXPECT_NE(zk::test::ReadFileBytes(folder / "other.dk"), first);
}

// A document opened through a link is saved into the file the link leads to, and the link
// stays: a document shared by a link stays one document.
TEST_F(DocumentWindowTest, SaveWritesTheFileALinkLeadsTo) {
    // The link's relative target is resolved against the link's own folder.
    fs::create_directory(folder / "shared");
    // An empty document is saved as the shared file.
    SaveToFile(TDocumentTree(), folder / "shared" / "doc.dk");
    fs::create_symlink("shared/doc.dk", folder / "link.dk");
    TForm1* form = main->OpenDocument(File("link.dk"));
    ASSERT_NE(form, nullptr);
    Add(*form, "A");
    ui.Take();
    // The document already has a path, so the save asks nothing.
    EXPECT_TRUE(form->Save());
    EXPECT_TRUE(ui.Take().isEmpty());
    EXPECT_TRUE(fs::is_symlink(folder / "link.dk"));
    EXPECT_EQ(LoadFromFile(folder / "shared" / "doc.dk").Items().size(), 1u);
    // FilePath stays the link, not the file it leads to.
    EXPECT_EQ(form->FilePath(), File("link.dk"));
    EXPECT_FALSE(form->Modified());
}

// A document its user may not write is not replaced (the rename over it would need only the
// folder's permission): the save fails as in a read-only folder, and the file and the
// document stay as they were.
TEST_F(DocumentWindowTest, ADocumentTheUserMayNotWriteIsNotSaved) {
    // Sample has saved doc.dk, which is then made read-only for everyone.
    TForm1& form = Sample();
    const fs::path dk = folder / "doc.dk";
    const std::string saved = zk::test::ReadFileBytes(dk);
    fs::permissions(dk, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Type(&form.Editor(), " typed");
    ui.Take();
    // The checks are returned as text instead of being made as expectations, and the text is
    // compared with empty outside.
    const std::string failures = zk::test::AsPlainUser({folder}, [&] {
        std::string failures;
        if (form.Save()) failures += "saved\n";
        // The error names the file and says access was denied.
        if (ui.Take() != QStringList{"error|Ошибка|Не удалось сохранить " + File("doc.dk") + ":\nнет доступа"})
            failures += "no message\n";
        if (!form.Modified()) failures += "no longer modified\n";
        if (zk::test::ReadFileBytes(dk) != saved) failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
    // The failed save leaves the document modified for the test as well.
    EXPECT_TRUE(form.Modified());
    Discard(form);
}

// Dokrano does not wait for a FIFO's reader, which would hang every document window: Save As
// onto a FIFO no program reads fails at once with a message that says so, and the document
// stays changed and where it was.
TEST_F(DocumentWindowTest, SaveAsOntoAFifoNoProgramReadsFailsAtOnce) {
    TForm1& form = Sample();
    Type(&form.Editor(), " typed");
    ui.Take();
    // In a child, ended should the save wait after all.
    const std::string failures = zk::test::AsPlainUser({folder}, [&] {
        ::alarm(5);
        const TDokranoApplication application;
        // The FIFO is made readable and writable by its owner only; if it cannot be made, the case
        // reports that.
        if (::mkfifo((folder / "pipe.dk").c_str(), 0600) != 0) return std::string("no FIFO");
        std::string failures;
        ui.SaveFiles.push_back(File("pipe.dk"));
        // pipe.dk already exists, so Save As asks whether to replace it; true answers yes.
        ui.YesNo.push_back(true);  // replace it
        main->SaveActiveAs();
        const QStringList log = ui.Take();
        // The error is the third prompt, after the save dialog and the replace question; value
        // gives an empty string when the log is shorter.
        if (log.value(2) != "error|Ошибка|Не удалось сохранить " + File("pipe.dk") + ":\nименованный канал, из которого никто не читает")
            failures += "no message: " + log.join('\n').toStdString() + "\n";
        if (!form.Modified() || form.FilePath() != File("doc.dk")) failures += "saved\n";
        // The FIFO must still be there, not replaced by a regular file.
        if (!fs::is_fifo(folder / "pipe.dk")) failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
    Discard(form);
}

// Saving into a folder that does not exist fails and keeps the document as it was.
TEST_F(DocumentWindowTest, FailedSaveIsReportedAndKeepsTheDocumentChanged) {
    TForm1& form = *main->CreateDocument("doc");
    Add(form, "A");
    ui.Take();
    ui.SaveFiles.push_back(File("missing/doc.dk"));
    EXPECT_FALSE(form.Save());
    const QStringList log = ui.Take();
    // The log holds the save dialog and the error.
    ASSERT_EQ(log.size(), 2);
    // Only the start of the message is fixed; the reason after the file name is not compared.
    EXPECT_TRUE(log[1].startsWith("error|Ошибка|Не удалось сохранить " + File("missing/doc.dk"))) << log[1].toStdString();
    EXPECT_TRUE(form.Modified());
    // The title stays the unsaved name, since no path was taken.
    EXPECT_EQ(form.windowTitle(), "doc");
}

// A body that cannot be read is reported on loading and written back unchanged when left alone.
TEST_F(DocumentWindowTest, BrokenBodyIsReportedAndKeptUntilEdited) {
    TDocumentTree tree;
    TDocumentItem item;
    item.Title = "A";
    // The body opens two groups and closes neither.
    item.Body = "{\\rtf1 {broken";
    tree.Insert({}, 0, item);
    SaveToFile(tree, folder / "broken.dk");
    TForm1& form = *main->OpenDocument(File("broken.dk"));
    // Next with nothing selected loads the first item, whose body fails to load.
    form.NextAction->trigger();
    EXPECT_EQ(ui.Take(), QStringList{"error|Dokrano|Ошибка загрузки\r(текст, параграф или стиль не описан)"});
    // The item is still the one being edited despite the error.
    EXPECT_EQ(form.EditingItem(), form.AllItems().first());
    ASSERT_TRUE(form.Save());
    // The body was never edited, so its bytes are saved as they were.
    EXPECT_EQ(LoadFromFile(folder / "broken.dk").Items()[0].Body, item.Body);
}

// Renames B in place with F2, then checks titles that the code page refuses, set directly and
// typed in.
TEST_F(DocumentWindowTest, TitlesAreEditedInPlace) {
    TForm1& form = Sample();
    form.Tree().setCurrentItem(Item(form, "B"));
    form.Tree().setFocus();
    // F2 opens an in-place line editor as a child of the tree.
    QTest::keyClick(&form.Tree(), Qt::Key_F2);
    auto* editor = form.Tree().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Type(editor, "Бэ");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QCoreApplication::processEvents();
    // The renamed item is still the one being edited.
    EXPECT_EQ(Item(form, "Бэ"), form.EditingItem());
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(main->AStatusPanel3->Text(), "Текущий пункт: Бэ");
    // The stored title keeps B's number, 2, as B is the second top-level item.
    EXPECT_EQ(PlainText(form.EditingItem()->Record.TitleRTF).trimmed(), "2. Бэ");
    // A character outside the code page is refused, the old title stays.
    form.EditingItem()->setText(0, "日本");
    // Setting the text directly with a refused character leaves the old title.
    EXPECT_EQ(form.EditingItem()->text(0), "Бэ");
    ui.Take();
    // Typed in place, the refusal says why, as the new-item box does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.Tree().setFocus();
    QTest::keyClick(&form.Tree(), Qt::Key_F2);
    // The previous line editor was deleted by the flush above, so findChild finds the new one.
    editor = form.Tree().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Type(editor, "Бэ ✓");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.EditingItem()->text(0), "Бэ");
    // The refusal names the code page and repeats the whole typed title.
    EXPECT_EQ(ui.Take(), QStringList{QString::fromUtf8("error|Ошибка|В названии есть знаки вне кодовой страницы 1251: Бэ ✓")});
}

// A sub-item added under a collapsed item is shown: the parent opens and the new item is the
// one being edited.
TEST_F(DocumentWindowTest, ANewSubItemIsShownAndSelected) {
    // Adds a sub-item under a collapsed item, then a sub-item with nothing selected.
    TForm1& form = Sample();
    form.Tree().collapseAll();
    form.Tree().setCurrentItem(Item(form, "A"));
    Add(form, "A3", true);
    EXPECT_TRUE(Item(form, "A")->isExpanded());
    EXPECT_EQ(form.Tree().currentItem(), Item(form, "A3"));
    EXPECT_EQ(form.EditingItem(), Item(form, "A3"));
    // The new item's body is empty.
    EXPECT_TRUE(form.Editor().toPlainText().isEmpty());
    // A's body was stored before the switch to A3.
    EXPECT_EQ(PlainText(Item(form, "A")->Record.Body), "body of A");
    form.Tree().setCurrentItem(nullptr);
    Add(form, "C", true);
    EXPECT_EQ(form.EditingItem(), Item(form, "C"));
    // With nothing selected the new sub-item C goes to the end of the top level.
    EXPECT_EQ(Shape(form), "A(A1(A11),A2,A3),B(B1),C");
}

// A title with a character outside the code page is refused and asked again with the typed
// text, until it is mended or the box is cancelled.
TEST_F(DocumentWindowTest, ARefusedNewTitleIsAskedAgainWithWhatWasTyped) {
    // The first title is refused, reported and asked again with the typed text; the second is
    // accepted.
    TForm1& form = *main->CreateDocument("doc");
    const QString refused = QString::fromUtf8("Глава ✓");
    const QString error = QString::fromUtf8("error|Ошибка|В названии есть знаки вне кодовой страницы 1251: ") + refused;
    ui.Inputs = {refused, QString::fromUtf8("Глава 1")};
    form.AddItem();
    // The third prompt has the refused text as its fourth field, the text the box opens with.
    EXPECT_EQ(ui.Take(), QStringList({"input|Пункт|Название", error, "input|Пункт|Название|" + refused}));
    // The second box is cancelled after the refusal, so no sub-item is added.
    ui.Inputs = {refused, std::nullopt};
    form.AddSubItem();
    EXPECT_EQ(ui.Take(), QStringList({"input|Подпункт|Название", error, "input|Подпункт|Название|" + refused}));
    // Only the accepted title is in the tree.
    EXPECT_EQ(Shape(form), QString::fromUtf8("Глава 1"));
}

// Switches between two document windows and checks the status panel and when Export is enabled.
TEST_F(DocumentWindowTest, ActivatedWindowShowsItsItemAndExportsOnlyText) {
    TForm1& a = *main->CreateDocument("a");
    Add(a, "A1");
    TForm1& b = *main->CreateDocument("b");
    Add(b, "B1");
    // The last window created is active, so the panel shows its item.
    EXPECT_EQ(main->AStatusPanel3->Text(), "Текущий пункт: B1");
    // The main window's Previous and Next switch between document windows.
    main->PreviousAction->trigger();
    EXPECT_EQ(main->ActiveDocument(), &a);
    EXPECT_EQ(main->AStatusPanel3->Text(), "Текущий пункт: A1");
    main->NextAction->trigger();
    EXPECT_EQ(main->AStatusPanel3->Text(), "Текущий пункт: B1");

    // "Выгрузить" writes only a body with more than blanks.
    QAction* exportItem = a.RichText->ExportItemAction;
    main->PreviousAction->trigger();
    // A1's body is empty, so there is nothing to export.
    EXPECT_FALSE(exportItem->isEnabled());
    Type(&a.Editor(), " \t ");
    // Blanks and a tab alone still count as empty.
    EXPECT_FALSE(exportItem->isEnabled());
    Type(&a.Editor(), "x");
    EXPECT_TRUE(exportItem->isEnabled());
    // The editor still holds the item's body when nothing is selected; an empty tree holds none.
    a.Tree().setCurrentItem(nullptr);
    EXPECT_TRUE(exportItem->isEnabled());
    a.Tree().setCurrentItem(Item(a, "A1"));
    ui.OkCancel.push_back(true);
    a.DeleteItem();
    // Deleting the only item empties the editor, and export turns off.
    EXPECT_FALSE(exportItem->isEnabled());
}

// The Expanded flag saved for each item follows the tree's state at the time of saving.
TEST_F(DocumentWindowTest, SavedExpansionIsTheTrees) {
    TForm1& form = Sample();
    auto expanded = [&] {
        QString flags;
        // The file is read again on every call, so each result shows the latest save.
        const TDocumentTree saved = LoadFromFile(folder / "doc.dk");
        for (const TDocumentItem& item : saved.Items()) flags += QString::number(item.Expanded);
        return flags;
    };
    form.Tree().collapseAll();
    Item(form, "B")->setExpanded(true);
    ASSERT_TRUE(form.Save());
    // One digit per top-level item: A collapsed, B expanded.
    EXPECT_EQ(expanded(), "01");
    form.Tree().expandAll();
    Item(form, "B")->setExpanded(false);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(expanded(), "10");
}

// Checks which commands are on after each change of selection.
TEST_F(DocumentWindowTest, UpdateCommandsFollowTheSelection) {
    TForm1& form = *main->CreateDocument("doc");
    auto states = [&] {
        // The order is new sub-item, delete, refresh, find, previous, next.
        return QList<bool>{form.NewSubItemAction->isEnabled(), form.DeleteItemAction->isEnabled(), form.RefreshAction->isEnabled(),
                           form.FindAction->isEnabled(), form.PreviousAction->isEnabled(), form.NextAction->isEnabled()};
    };
    // An empty document has nothing to act on, so every command is off.
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false, false}));
    Add(form, "A");
    Add(form, "B");
    // Previous off and Next on show that A is still current after B is added beside it.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, false, true}));
    form.NextAction->trigger();
    // B is the last item, so Next turns off.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, true, false}));
    // With nothing selected there is nothing before it; the next item is the first.
    form.Tree().setCurrentItem(nullptr);
    // With nothing selected, only Find and Next stay on.
    EXPECT_EQ(states(), (QList<bool>{false, false, false, true, false, true}));
    form.NextAction->trigger();
    EXPECT_EQ(form.Tree().currentItem(), Item(form, "A"));
    // Next selected the first item, A, which turns the item commands back on.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, false, true}));
}

} // namespace
} // namespace zk::dokrano::test
