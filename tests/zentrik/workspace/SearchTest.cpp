#include "PageFixtures.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Search.h"
#include "common/CodePage.h"

#include <gtest/gtest.h>

#include <map>

namespace zk {
namespace {

using test::SampleObject;

// A page with every kind of object; names tell the objects apart in the table.
const std::vector<test::TSampleObject>& SearchPage() {
    static const std::vector<test::TSampleObject> objects{
        SampleObject('V', 2, 1, "Start"),                      // v
        SampleObject('F', 2, 2, "xNOP"),                       // f1
        SampleObject('C', 2, 3, "r16=NOP", 1, "nopLoop", {}),  // c
        SampleObject('F', 2, 4, "nop"),                        // f2
        SampleObject('S', 2, 5, ""),                           // s
        SampleObject('L', 2, 6, "Loop"),                       // l
        SampleObject('J', 2, 7, "", 1, "Start"),               // j
        SampleObject('Y', 1, 9, "; Старт"),                    // y
        SampleObject('T', 1, 10, "; nop in text"),             // t
    };
    return objects;
}

// The objects with their texts as the page keeps them: Windows-1251.
std::vector<test::TSampleObject> PageObjects() {
    std::vector<test::TSampleObject> objects = SearchPage();
    for (auto& object : objects) object.Text = CodePage::FromUtf8(object.Text);
    return objects;
}

test::Bytes PageRecords() { return test::RecordsOf(PageObjects()); }

// Record offsets of the page's objects by name.
const std::map<std::string, int32_t>& Offsets() {
    static const std::map<std::string, int32_t> offsets = [] {
        const char* names[] = {"v", "f1", "c", "f2", "s", "l", "j", "y", "t"};
        std::map<std::string, int32_t> result;
        int32_t offset = 0;
        for (size_t i = 0; i < PageObjects().size(); ++i) {
            result[names[i]] = offset;
            offset += static_cast<int32_t>(test::RecordsOf({PageObjects()[i]}).size());
        }
        return result;
    }();
    return offsets;
}

TEST(SearchFindNext, FindsByKindCaseAndLink) {
    struct TCase {
        const char* Text;
        char Kind;
        bool CaseSensitive;
        const char* StartObject;
        int32_t Caret;
        bool Link;
        const char* FoundObject;  // nullptr: not found
        int32_t FoundCaret;
        bool FoundLink;
    };
    const TCase cases[] = {
        // The 0-based start equals the 1-based caret: "xNOP" from caret 1 finds the NOP after
        // the caret's character, and searching again from there goes on to the next field.
        {"NOP", 'F', true, "f1", 1, false, "f1", 2, false},
        {"NOP", 'F', false, "f1", 2, false, "f2", 1, false},
        {"NOP", 'F', true, "f1", 2, false, nullptr, 0, false},
        {"NOP", 'F', false, "v", 0, false, "f1", 2, false},
        // The caret belongs to the start object: the next field is searched from its start.
        {"xNOP", 'F', true, "v", 2, false, "f1", 1, false},
        // Text lines of both kinds; the case of Cyrillic letters always counts.
        {"nop", 'T', true, "v", 0, false, "t", 3, false},
        {"Старт", 'T', true, "v", 0, false, "y", 3, false},
        {"старт", 'T', false, "v", 0, false, nullptr, 0, false},
        {"art", 'V', false, "v", 0, false, "v", 3, false},
        {"loop", 'L', false, "v", 0, false, "l", 1, false},
        {"LOOP", 'L', true, "v", 0, false, nullptr, 0, false},
        {"nop", 'C', false, "v", 0, false, "c", 5, false},
        {"loop", 'c', false, "v", 0, false, "c", 4, true},
        {"Start", 'J', true, "f1", 0, false, "j", 1, false},
        // All: a condition's text before its link; starting in the link skips the text.
        {"nop", '*', false, "c", 0, false, "c", 5, false},
        {"nop", '*', true, "c", 0, false, "c", 1, true},
        {"nop", '*', false, "c", 0, true, "c", 1, true},
        {"nop", '*', false, "c", 1, true, "f2", 1, false},
        {"Start", '*', true, "f1", 0, false, "j", 1, false},
        {"; ", '*', true, "s", 0, false, "y", 1, false},
        // A caret past its text's end moves on; the start object is searched only once.
        {"nop", '*', true, "t", 99, false, nullptr, 0, false},
        {"Start", 'V', true, "v", 1, false, nullptr, 0, false},
        {"absent", '*', false, "v", 0, false, nullptr, 0, false},
        {"", '*', false, "v", 0, false, nullptr, 0, false},
    };
    const test::Bytes records = PageRecords();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " kind " + c.Kind + " from " + c.StartObject);
        const TSearchQuery query{CodePage::FromUtf8(c.Text), c.Kind, c.CaseSensitive};
        const auto found = FindNext(records, query, {Offsets().at(c.StartObject), c.Caret, c.Link});
        if (!c.FoundObject) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, (TSearchPlace{Offsets().at(c.FoundObject), c.FoundCaret, c.FoundLink}));
    }
}

TEST(SearchFindNext, AStartOutsideThePageFindsNothing) {
    const test::Bytes records = PageRecords();
    const TSearchQuery query{"nop", '*', false};
    for (int32_t offset : {-1, static_cast<int32_t>(records.size()), static_cast<int32_t>(records.size()) + 10, 3})
        EXPECT_FALSE(FindNext(records, query, {offset, 0, false}).has_value()) << offset;
}

// A dialog that answers from a script and counts its showings.
class TScriptedDialog : public ISearchDialog {
public:
    explicit TScriptedDialog(TObjectSearch& search) : search_(search) {}
    bool Execute() override {
        ++Shown;
        if (Choose) search_.Query = *Choose;
        return Choose.has_value();
    }
    std::optional<TSearchQuery> Choose;
    int Shown = 0;

private:
    TObjectSearch& search_;
};

class ObjectSearch : public testing::Test {
protected:
    ObjectSearch() { search_.BindDialog(&dialog_); }
    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TScriptedUi ui_;
    TObjectSearch search_{ui_};
    TScriptedDialog dialog_{search_};
    test::Bytes records_ = PageRecords();
};

TEST_F(ObjectSearch, FindShowsTheDialogAndACancelSearchesNothing) {
    EXPECT_FALSE(search_.Find(records_, {0, 0, false}).has_value());
    EXPECT_EQ(dialog_.Shown, 1);
    EXPECT_TRUE(search_.Cancelled);
    EXPECT_TRUE(ui_.Informations.empty());

    dialog_.Choose = TSearchQuery{"NOP", 'F', true};
    const auto found = search_.Find(records_, {0, 0, false});
    EXPECT_EQ(dialog_.Shown, 2);
    EXPECT_FALSE(search_.Cancelled);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (TSearchPlace{Offsets().at("f1"), 2, false}));
}

TEST_F(ObjectSearch, SearchAgainWithoutATextShowsTheDialogElseSearchesAtOnce) {
    dialog_.Choose = TSearchQuery{"NOP", 'F', false};
    const auto first = search_.SearchAgain(records_, {0, 0, false});
    EXPECT_EQ(dialog_.Shown, 1);
    ASSERT_TRUE(first.has_value());
    const auto second = search_.SearchAgain(records_, *first);
    EXPECT_EQ(dialog_.Shown, 1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, (TSearchPlace{Offsets().at("f2"), 1, false}));
}

TEST_F(ObjectSearch, ThePageEndSaysTheTextWasNotFoundInTheCurrentLanguage) {
    search_.Query = {"NOP", 'F', false};
    EXPECT_FALSE(search_.SearchAgain(records_, {Offsets().at("f2"), 1, false}).has_value());
    EXPECT_FALSE(search_.Found);
    ASSERT_EQ(ui_.Informations.size(), 1u);
    EXPECT_EQ(ui_.Informations[0], "Text: \" NOP \" not Found");
    messages_.SetLanguage('R');
    search_.SearchAgain(records_, {Offsets().at("f2"), 1, false});
    ASSERT_EQ(ui_.Informations.size(), 2u);
    EXPECT_EQ(ui_.Informations[1], AlgorithmText(6) + "NOP" + AlgorithmText(7));
    EXPECT_NE(ui_.Informations[1], ui_.Informations[0]);
}

} // namespace
} // namespace zk
