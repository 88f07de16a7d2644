#include "tests/zentrik/workspace/ControllerFakes.h"
#include "tests/zentrik/workspace/RecordingSink.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ClicheTemplates.h"
#include "common/CodePage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zk {
namespace {

TEST(ClicheDisplayText, InsertsTheOperandHints) {
    const std::pair<const char*, const char*> cases[] = {
        {"R#", "R+(-)#"},           {"R#-", "R+(-)#-"},     {"[Z#]->R", "[Z+#]->R"}, {"R->[Y#]", "R->[Y+#]"},
        {"W#", "W+#"},              {"X#", "X+#"},          {"R.->", "R.#->"},       {"->R.", "->R.#"},
        {"#->P.", "#->P.#"},        {"P.=#", "P.#=#"},      {"R.=#", "R.#=#"},       {"R*R", "R*R"},
        {".R*.R", ".R*.R"},         {"JMP#", "JMP#"},       {"C=#", "C=#"},          {"R&#", "R&#"},
        {"#->R", "#->R"},           {"LPM[Z++]->R", "LPM[Z++]->R"}, {"", ""},
    };
    for (const auto& [signature, shown] : cases) EXPECT_EQ(ClicheDisplayText(signature), shown) << signature;
}

class ClicheTemplates : public testing::Test {
protected:
    ClicheTemplates() {
        rig_.Messages.Sink = &sink_;
        rig_.Controller.NewProject();
        rig_.Calls.clear();
    }
    std::vector<std::string> EditorCalls() const { return test::CallsStartingWith(rig_.Calls, "editor.EnterText"); }

    test::TRecordingSink sink_;
    test::TControllerRig rig_;
    TChip chip_;
    TClicheTemplates templates_{chip_};
};

TEST_F(ClicheTemplates, TheChipTabsListTheLoadedChipsFormsAndStayEmptyWithoutOne) {
    for (int tab = 0; tab < 4; ++tab) EXPECT_TRUE(ClicheItems(chip_, tab).empty()) << tab;
    ASSERT_TRUE(chip_.Load("ATMega128"));
    const auto operations = ClicheItems(chip_, 0);
    EXPECT_THAT(operations, testing::Contains("R*R"));
    EXPECT_THAT(operations, testing::Contains("R+(-)#"));
    EXPECT_THAT(operations, testing::Contains("[Z+#]->R"));
    EXPECT_THAT(operations, testing::Not(testing::Contains("RJMP")));
    EXPECT_EQ(ClicheItems(chip_, 1).size(), TMnemonics::StaticTable(TMnemonicTable::Conditions).size());
    EXPECT_EQ(ClicheItems(chip_, 3), (std::vector<std::string>{"R-=R", "R.#=#", "P.#=#"}));
    // Unloading clears only the name; its tables stay behind and must not show.
    chip_.Load(std::string());
    for (int tab = 0; tab < 4; ++tab) EXPECT_TRUE(ClicheItems(chip_, tab).empty()) << tab;
}

TEST_F(ClicheTemplates, TheMacroTabsHoldTheFixedFormsInTheCodePage) {
    EXPECT_EQ(ClicheItems(chip_, 4).size(), 15u);
    EXPECT_EQ(ClicheItems(chip_, 5).size(), 7u);
    EXPECT_EQ(ClicheItems(chip_, 6).size(), 24u);
    EXPECT_EQ(ClicheItems(chip_, 4)[6], "  *");
    EXPECT_EQ(ClicheItems(chip_, 4)[12], "\xB1 * >>");
    EXPECT_EQ(ClicheItems(chip_, 5)[5], "* \xB1>= *");
    EXPECT_EQ(ClicheItems(chip_, 6).back(), "P");
    EXPECT_EQ(ClicheTabNames()[5], "Macro branch conditions ");
}

TEST_F(ClicheTemplates, LayoutRunsInReadingOrderAndHitTestsItsCells) {
    const std::vector<std::string> items{"aa", "b", "cccccc", "d", "eeeeeeeeeeeeeeeeeeee"};
    const auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };
    const auto layout = LayoutTemplates(items, 140, 15, width);
    ASSERT_EQ(layout.size(), items.size());
    // Each item takes its text and a gap of 20; a row ends before the right margin of 4.
    EXPECT_EQ(layout[0], (TRect{4, 4, 44, 19}));
    EXPECT_EQ(layout[1], (TRect{44, 4, 74, 19}));
    EXPECT_EQ(layout[2], (TRect{4, 19, 84, 34}));
    EXPECT_EQ(layout[3], (TRect{84, 19, 114, 34}));
    // An item wider than the box still gets a row of its own.
    EXPECT_EQ(layout[4], (TRect{4, 34, 224, 49}));
    EXPECT_EQ(TemplateAt(layout, {44, 5}), 1);
    EXPECT_EQ(TemplateAt(layout, {43, 18}), 0);
    EXPECT_EQ(TemplateAt(layout, {4, 48}), 4);
    EXPECT_EQ(TemplateAt(layout, {4, 49}), -1);
    EXPECT_EQ(TemplateAt(layout, {80, 10}), -1);
    EXPECT_EQ(TemplateAt(layout, {0, 0}), -1);
}

TEST_F(ClicheTemplates, InsertSendsTheChipFormsAsOperationsAndTheMacroFormsInMacroForm) {
    ASSERT_TRUE(chip_.Load("ATMega128"));
    struct TCase {
        int Tab;
        int Index;
        const char* Call;  // nullptr: nothing inserted
    };
    const TCase cases[] = {{0, 0, "editor.EnterText R->P"},
                           {4, 12, "editor.EnterText \xB1 * >> macro"},
                           {5, 6, "editor.EnterText R-- macro"},
                           {6, 0, nullptr}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tab);
        rig_.Calls.clear();
        templates_.SelectTab(c.Tab);
        templates_.Select(c.Index);
        templates_.Insert(rig_.Controller);
        EXPECT_EQ(EditorCalls(), c.Call ? std::vector<std::string>{c.Call} : std::vector<std::string>{});
    }
    EXPECT_EQ(sink_.Beeps, 0);
}

TEST_F(ClicheTemplates, ATabSwitchDropsThePickedForm) {
    templates_.SelectTab(4);
    templates_.Select(0);
    EXPECT_EQ(templates_.SelectedText(), "* -> *");
    templates_.SelectTab(5);
    EXPECT_EQ(templates_.SelectedIndex(), -1);
    templates_.Insert(rig_.Controller);
    EXPECT_TRUE(EditorCalls().empty());
    EXPECT_EQ(sink_.Beeps, 0);
}

TEST_F(ClicheTemplates, InsertBeepsWhereTheAlgorithmCannotBeEdited) {
    templates_.SelectTab(4);
    templates_.Select(1);
    const auto bytes = rig_.Db.CurrentPage()->Algorithm.Used();
    const std::vector<uint8_t> before(bytes.begin(), bytes.end());
    const std::function<void(TController&)> states[] = {
        [](TController& c) { c.View = 0; },
        [](TController& c) { c.Mode = TController::kSimulating; },
        [](TController& c) { c.Mode = TController::kMonitor; },
    };
    int beeps = 0;
    for (const auto& state : states) {
        TController& controller = rig_.Controller;
        controller.View = 1;
        controller.Mode = TController::kEditing;
        state(controller);
        templates_.Insert(controller);
        EXPECT_EQ(sink_.Beeps, ++beeps);
    }
    EXPECT_TRUE(EditorCalls().empty());
    const auto after = rig_.Db.CurrentPage()->Algorithm.Used();
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), before);
    // Without a project as well.
    rig_.Controller.CloseProject();
    ASSERT_FALSE(rig_.Controller.IsOpen());
    templates_.Insert(rig_.Controller);
    EXPECT_EQ(sink_.Beeps, beeps + 1);
}

} // namespace
} // namespace zk
