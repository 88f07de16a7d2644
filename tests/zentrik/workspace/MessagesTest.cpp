#include "RecordingSink.h"

#include "common/CodePage.h"
#include "zentrik/workspace/AVRMessages.h"
#include "zentrik/workspace/AlgorithmMessages.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zk {
namespace {

std::string Cp(const char* utf8) { return CodePage::FromUtf8(utf8); }

using test::TRecordingSink;

bool HasCyrillic(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; });
}

// The characters that join a fragment to what the caller puts before or after it.
std::string LeadingJoint(const std::string& text) {
    return text.substr(0, text.find_first_not_of(" ,.\r\n"));
}
std::string TrailingJoint(const std::string& text) {
    const auto last = text.find_last_not_of(" :\r\n");
    return last == std::string::npos ? text : text.substr(last + 1);
}

// -- Algorithm table ---------------------------------------------------------------------

TEST(AlgorithmMessagesTest, StartsInEnglish) {
    TAlgorithmMessages table;
    EXPECT_EQ(table.Language(), 'E');
    EXPECT_EQ(table.Messages(21), "Byte number expected");
    EXPECT_EQ(table.Messages(5), "Algorithm is modified\r\nSave it?");
    EXPECT_EQ(table.Messages(9), "Compiled succeful.\r\r\n");
    EXPECT_EQ(table.Messages(24), "\"Int16\", \"Int24\" or \"Int32\" expected");
    EXPECT_EQ(table.Messages(41), " less than prescribed limit");
    EXPECT_EQ(table.EnableDisable(0), "Enable");
    EXPECT_EQ(table.EnableDisable(1), "Disable");
    EXPECT_EQ(table.OperationWords(0), "As operation");
    EXPECT_EQ(table.OperationWords(1), "As macrooperator");
}

TEST(AlgorithmMessagesTest, RussianComesFromRussianArraysAndUnknownLetterKeepsIt) {
    TAlgorithmMessages table;
    table.SetLanguage('R');
    for (char letter : {'R', 'X', 'e', 'r', '\0'}) {
        table.SetLanguage(letter);
        SCOPED_TRACE(letter);
        EXPECT_EQ(table.Language(), 'R');
        EXPECT_EQ(table.Messages(21), Cp("Должен быть номер байта"));
        EXPECT_EQ(table.Messages(4), Cp("Невозможно считать фаил:"));
        EXPECT_EQ(table.Messages(5), Cp("Алгоритм изменен\r\nСохранить?"));
        EXPECT_EQ(table.Messages(41), Cp("меньше заданного предела"));
        EXPECT_EQ(table.EnableDisable(0), Cp("Активизировать"));
        EXPECT_EQ(table.EnableDisable(1), Cp("Заблокировать"));
        EXPECT_EQ(table.OperationWords(0), Cp("Как оператор"));
        EXPECT_EQ(table.OperationWords(1), Cp("Как макрооператор"));
    }
    table.SetLanguage('E');
    EXPECT_EQ(table.Language(), 'E');
    EXPECT_EQ(table.Messages(21), "Byte number expected");
    EXPECT_EQ(table.EnableDisable(1), "Disable");
}

TEST(AlgorithmMessagesTest, RussianTextsAreWindows1251Bytes) {
    TAlgorithmMessages table;
    table.SetLanguage('R');
    // "Должен" in Windows-1251, not UTF-8.
    EXPECT_EQ(table.Messages(21).substr(0, 6), "\xC4\xEE\xEB\xE6\xE5\xED");
    EXPECT_EQ(table.Messages(21).size(), 23u);  // one byte a letter
}

TEST(AlgorithmMessagesTest, SlotLayoutInBothLanguages) {
    for (char letter : {'E', 'R'}) {
        SCOPED_TRACE(letter);
        TAlgorithmMessages table;
        table.SetLanguage(letter);
        for (int i = 0; i < TAlgorithmMessages::kCount; ++i)
            EXPECT_EQ(table.Messages(i).empty(), i >= 54) << "slot " << i;
        for (int i : {-1, TAlgorithmMessages::kCount, 1000}) EXPECT_EQ(table.Messages(i), "") << i;
        for (int i : {-1, 2}) {
            EXPECT_EQ(table.EnableDisable(i), "");
            EXPECT_EQ(table.OperationWords(i), "");
        }
    }
}

// -- AVR table ---------------------------------------------------------------------------

const std::set<int> kEmptyAvrSlots = {0, 2, 10};
// Russian texts that came with the table; they are kept word for word, and their joints
// do not all follow the English ones.
const std::set<int> kInheritedRussian = {1, 86, 101, 103, 132, 137};

struct TBothLanguages {
    TBothLanguages() { russian.SetLanguage('R'); }
    TAVRMessages english, russian;
};

TEST(AVRMessagesTest, StartsInEnglish) {
    TAVRMessages table;
    EXPECT_EQ(table.Language(), 'E');
    EXPECT_EQ(table.Messages(1), "Object \"TEXT\" expected.");
    EXPECT_EQ(table.Messages(46), "Byte number can be from 0 to 7");
    EXPECT_EQ(table.Messages(123), "The double I\\O register can not be recipient of result in such macrooperation");
    EXPECT_EQ(table.Messages(132), " bytes.\n\rFree: ");
    EXPECT_EQ(table.Messages(137), "Register index can be 0,2,4...30");
}

// The free room of program memory and of EEPROM reads alike in the compile report: a colon
// before the number, in both languages.
TEST(AVRMessagesTest, TheFreeRoomTextsEndWithAColon) {
    TBothLanguages t;
    for (const int index : {91, 132}) {
        EXPECT_TRUE(t.english.Messages(index).ends_with("Free: ")) << index;
        EXPECT_TRUE(t.russian.Messages(index).ends_with(Cp("Свободно: "))) << index;
    }
}

TEST(AVRMessagesTest, InheritedRussianTextsAreKeptVerbatim) {
    TBothLanguages t;
    EXPECT_EQ(t.russian.Messages(1), Cp("В начале неоходим объект \"TEXT\"."));
    EXPECT_EQ(t.russian.Messages(86), Cp(" ) не соответствует выбранному типу"));
    EXPECT_EQ(t.russian.Messages(101), Cp("Програмный счётчик вышел за предел программы"));
    EXPECT_EQ(t.russian.Messages(103), Cp(", меньше границы контроля "));
    EXPECT_EQ(t.russian.Messages(137), Cp("Индекс регистра должен быть кратен 2"));
    // The one letter outside the basic Cyrillic block survives the conversion.
    EXPECT_NE(t.russian.Messages(101).find('\xB8'), std::string::npos);
}

TEST(AVRMessagesTest, UnknownLetterKeepsLanguage) {
    TAVRMessages table;
    table.SetLanguage('R');
    table.SetLanguage('X');
    EXPECT_EQ(table.Language(), 'R');
    EXPECT_EQ(table.Messages(137), Cp("Индекс регистра должен быть кратен 2"));
    table.SetLanguage('E');
    EXPECT_EQ(table.Messages(137), "Register index can be 0,2,4...30");
}

TEST(AVRMessagesTest, SlotLayoutInBothLanguages) {
    TBothLanguages t;
    for (int i = 0; i < TAVRMessages::kCount; ++i) {
        const bool empty = kEmptyAvrSlots.count(i) > 0;
        EXPECT_EQ(t.english.Messages(i).empty(), empty) << "English slot " << i;
        EXPECT_EQ(t.russian.Messages(i).empty(), empty) << "Russian slot " << i;
    }
    for (int i : {-1, TAVRMessages::kCount, 1000}) {
        EXPECT_EQ(t.english.Messages(i), "") << i;
        EXPECT_EQ(t.russian.Messages(i), "") << i;
    }
}

TEST(AVRMessagesTest, RussianTextsJoinLikeTheEnglishOnes) {
    TBothLanguages t;
    for (int i = 0; i < TAVRMessages::kCount; ++i) {
        const std::string& en = t.english.Messages(i);
        const std::string& ru = t.russian.Messages(i);
        if (en.empty()) continue;
        SCOPED_TRACE("slot " + std::to_string(i) + ": \"" + CodePage::ToUtf8(ru) + "\"");
        EXPECT_TRUE(HasCyrillic(ru));
        EXPECT_EQ(std::count(ru.begin(), ru.end(), '\r'), std::count(en.begin(), en.end(), '\r'));
        EXPECT_EQ(std::count(ru.begin(), ru.end(), '\n'), std::count(en.begin(), en.end(), '\n'));
        EXPECT_EQ(std::count(ru.begin(), ru.end(), '?'), std::count(en.begin(), en.end(), '?'));
        if (i != 101) {
            EXPECT_EQ(ru.front() == ' ', en.front() == ' ');
            EXPECT_EQ(ru.back() == ' ', en.back() == ' ');
        }
        if (kInheritedRussian.count(i) == 0) {
            EXPECT_EQ(LeadingJoint(ru), LeadingJoint(en));
            EXPECT_EQ(TrailingJoint(ru), TrailingJoint(en));
        }
    }
}

TEST(AVRMessagesTest, RussianLineBreakOfSizeReportIsCrLf) {
    TBothLanguages t;
    EXPECT_NE(t.russian.Messages(132).find("\r\n"), std::string::npos);
    EXPECT_NE(t.english.Messages(132).find("\n\r"), std::string::npos);
    EXPECT_NE(t.russian.Messages(91).find("\r\n"), std::string::npos);
}

TEST(MessageContextTest, SwitchesBothTablesTogether) {
    TMessageContext context;
    context.SetLanguage('R');
    EXPECT_EQ(context.AlgorithmMessages.Language(), 'R');
    EXPECT_EQ(context.AVRMessages.Language(), 'R');
    context.SetLanguage('?');
    EXPECT_EQ(context.AlgorithmMessages.Language(), 'R');
    EXPECT_EQ(context.AVRMessages.Language(), 'R');
    context.SetLanguage('E');
    EXPECT_EQ(context.AVRMessages.Messages(45), "Byte number expected");
}

// -- Exceptions --------------------------------------------------------------------------

class MessageExceptionTest : public testing::Test {
protected:
    MessageExceptionTest() { context.Sink = &sink; }

    TRecordingSink sink;
    TMessageContext context;
};

TEST_F(MessageExceptionTest, LineMessageBeepsOnceAndShowsItsText) {
    TMessageScope scope(context);
    try {
        throw ELineMessage(21);
    } catch (const EMessage& e) {
        EXPECT_STREQ(e.what(), "Byte number expected");
        EXPECT_EQ(e.Source(), EMessage::Table::Algorithm);
        EXPECT_EQ(e.Index(), 21);
        EXPECT_EQ(e.Column(), -1);
    }
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_EQ(sink.Texts, std::vector<std::string>{"Byte number expected"});
}

TEST_F(MessageExceptionTest, TextIsShownBeforeTheExceptionIsCaught) {
    TMessageScope scope(context);
    try {
        try {
            throw EAVRMessage(107);
        } catch (...) {
            EXPECT_EQ(sink.Beeps, 1);
            EXPECT_EQ(sink.Texts, std::vector<std::string>{"Hardware stack is empty"});
            throw;
        }
    } catch (const EAVRMessage&) {
    }
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_EQ(sink.Texts.size(), 1u);
}

TEST_F(MessageExceptionTest, AppendedTextFollowsTheTableText) {
    TMessageScope scope(context);
    const ELineMessage line(8, "x.al\"");
    EXPECT_STREQ(line.what(), "Bad version of file \"x.al\"");
    const EAVRMessage avr(54, "35");
    EXPECT_STREQ(avr.what(), "Registers index is 35");
    EXPECT_EQ(avr.Source(), EMessage::Table::AVR);
    EXPECT_EQ(avr.Index(), 54);
    EXPECT_EQ(sink.Beeps, 2);
    EXPECT_EQ(sink.Texts, (std::vector<std::string>{"Bad version of file \"x.al\"", "Registers index is 35"}));
}

TEST_F(MessageExceptionTest, TextsFollowTheContextLanguage) {
    context.SetLanguage('R');
    TMessageScope scope(context);
    const ELineMessage line(21);
    EXPECT_EQ(line.what(), Cp("Должен быть номер байта"));
    const EAVRMessage avr(101, "0x1234");
    EXPECT_EQ(avr.what(), Cp("Програмный счётчик вышел за предел программы") + "0x1234");
    EXPECT_EQ(AlgorithmText(13), Cp("Файл:"));
    EXPECT_EQ(AVRText(25), Cp("Файл не найден"));
    EXPECT_EQ(sink.Texts, (std::vector<std::string>{line.what(), avr.what()}));
}

TEST_F(MessageExceptionTest, ComposedTexts) {
    TMessageScope scope(context);
    const std::string composed = AVRText(101) + "300" + AVRText(105) + "256";
    try {
        throw EAVRMessage::WithText(composed);
    } catch (const EMessage& e) {
        EXPECT_EQ(e.what(), std::string("Program Counter: 300, out of end of program: 256"));
        EXPECT_EQ(e.Source(), EMessage::Table::None);
        EXPECT_EQ(e.Index(), -1);
    }
    try {
        throw ELineMessage::WithText(AlgorithmText(13) + "a.al " + AlgorithmText(14));
    } catch (const ELineMessage& e) {
        EXPECT_STREQ(e.what(), "File:a.al not found");
        EXPECT_EQ(e.Source(), EMessage::Table::None);
    }
    EXPECT_EQ(sink.Beeps, 2);
    EXPECT_EQ(sink.Texts,
              (std::vector<std::string>{"Program Counter: 300, out of end of program: 256", "File:a.al not found"}));
}

TEST_F(MessageExceptionTest, ColumnCanBeSetAfterRaising) {
    TMessageScope scope(context);
    try {
        ELineMessage e(27);
        e.SetColumn(12);
        throw e;
    } catch (const EMessage& e) {
        EXPECT_EQ(e.Column(), 12);
        EXPECT_STREQ(e.what(), "Value expected");
    }
    EXPECT_EQ(sink.Beeps, 1);  // copying the exception reports nothing
}

TEST_F(MessageExceptionTest, IndexOutsideTheTableGivesOnlyTheAppendedText) {
    TMessageScope scope(context);
    EXPECT_STREQ(ELineMessage(61).what(), "");
    EXPECT_STREQ(EAVRMessage(-1, "x").what(), "x");
    EXPECT_EQ(AVRText(TAVRMessages::kCount), "");
    EXPECT_EQ(AlgorithmText(-5), "");
}

TEST_F(MessageExceptionTest, InnermostScopeIsInForceAndEndingItRestoresTheOuter) {
    TRecordingSink innerSink;
    TMessageContext inner;
    inner.Sink = &innerSink;
    inner.SetLanguage('R');
    TMessageScope outerScope(context);
    {
        TMessageScope innerScope(inner);
        EXPECT_EQ(&CurrentMessages(), &inner);
        const EAVRMessage e(25);
        EXPECT_EQ(innerSink.Texts, std::vector<std::string>{Cp("Файл не найден")});
    }
    EXPECT_EQ(&CurrentMessages(), &context);
    const EAVRMessage e(25);
    EXPECT_EQ(sink.Texts, std::vector<std::string>{"File not found"});
    EXPECT_EQ(innerSink.Beeps, 1);
    EXPECT_EQ(sink.Beeps, 1);
}

TEST(MessageExceptionNoSinkTest, RaisingWithoutSinkOnlyCarriesTheText) {
    EXPECT_EQ(CurrentMessages().Sink, nullptr);
    EXPECT_EQ(CurrentMessages().AVRMessages.Language(), 'E');
    try {
        throw EAVRMessage(75, "a.hex \" not found");
    } catch (const EMessage& e) {
        EXPECT_STREQ(e.what(), "File \" a.hex \" not found");
    }
    TMessageContext silent;
    TMessageScope scope(silent);
    EXPECT_STREQ(ELineMessage(21).what(), "Byte number expected");
    EXPECT_STREQ(ELineMessage::WithText("x").what(), "x");
}

} // namespace
} // namespace zk
