/*
 * Drives TEStr through tables of typed keys, caret and selection commands, clipboard operations
 * and pixel placement, and checks text, caret, selection and the accepted flag after each. The
 * fixture binds the editor to its own std::string, so every edit shows directly in text. It also
 * hands the editor a TLineClipboard that any second editor built on the same clipboard shares.
 * Messages reach the recording sink through the scoped context, which is where beeps are counted.
 * Carets and selection bounds are 1-based: caret 1 stands before the first character and length +
 * 1 after the last.
 */
#include "zentrik/workspace/EStr.h"

#include "RecordingCanvas.h"
#include "RecordingSink.h"
#include "zentrik/workspace/MessageContext.h"

#include <gtest/gtest.h>

#include <string>

namespace zk {
namespace {

// Plays keys on the editor: plain characters are typed, commands go in braces.
bool Play(TEStr& e, const std::string& keys) {
    // Only the keys that report a result update this flag. Home, End and the selection commands
    // leave it as it was, so the return value is the result of the last key that reports one.
    bool accepted = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Each character outside braces is typed as it stands, even letters such as X that also
        // name a command inside braces.
        if (keys[i] != '{') {
            accepted = e.KeyPress(keys[i]);
            continue;
        }
        // The command name runs from just after the brace up to the next '}', and the loop resumes
        // after that brace.
        const size_t end = keys.find('}', i);
        const std::string key = keys.substr(i + 1, end - i - 1);
        i = end;
        if (key == "L") accepted = e.Left();
        else if (key == "R") accepted = e.Right();
        else if (key == "H") e.Home();
        else if (key == "E") e.End();
        else if (key == "SL") e.SelectLeft();
        else if (key == "SR") e.SelectRight();
        else if (key == "SH") e.SelectHome();
        else if (key == "SE") e.SelectEnd();
        else if (key == "BS") accepted = e.DeleteBefore();
        else if (key == "DEL") accepted = e.DeleteAt();
        else if (key == "C") accepted = e.Copy();
        else if (key == "X") accepted = e.Cut();
        else if (key == "V") accepted = e.Paste();
        else ADD_FAILURE() << "unknown key " << key;
    }
    return accepted;
}

// Builds a run of n copies of c; line-limit cases use it to reach lengths such as 249 or 250
// without spelling them out.
std::string Chars(int n, char c = 'a') { return std::string(static_cast<size_t>(n), c); }

class EStrEditing : public testing::Test {
protected:
    // Pointing the context at the recording sink makes beeps countable. The scope member below
    // then routes messages through this context for the life of each test.
    EStrEditing() { context.Sink = &sink; }

    // Rebinds the editor to a fresh copy of start, places the caret and resets its mode. Calling
    // it again in the middle of a test starts a new edit on the same editor and clipboard.
    void Start(const std::string& start, int caret, bool replaceFirst = false) {
        text = start;
        editor.Bind(text);
        editor.SetCaret(caret);
        // The first argument makes the next key replace the whole text, as the "replace first"
        // cases show.
        editor.Setup(replaceFirst, 'F', false);
    }

    TMessageContext context;
    test::TRecordingSink sink;
    TMessageScope scope{context};
    TLineClipboard clipboard;
    // Built from the shared clipboard, so Copy and Paste in these tests go through this one
    // clipboard object.
    TEStr editor{clipboard};
    std::string text;
};

struct TTypingCase {
    const char* Name;
    std::string Start;
    int Caret;
    bool ReplaceFirst;
    std::string Keys;
    std::string Text;
    int CaretAfter;
    // Compared with the value Play returns, which is the outcome of the last key that reports one.
    bool Accepted;  // the last key
};

TEST_F(EStrEditing, TypingTable) {
    // The limit cases show how padding gives way. Chars(248) plus two blanks takes 'x' at caret 1
    // because the two trailing blanks are dropped, leaving 249 characters. Chars(249) plus one
    // blank refuses 'x', although the blank is still trimmed. A plus typed before a minus
    // collapses into the single byte shown, while a minus typed before an existing plus does not.
    const TTypingCase cases[] = {
        {"plus then minus", "a+", 3, false, "-", "a\xB1", 3, true},
        {"typed plus then minus", "a", 2, false, "+-", "a\xB1", 3, true},
        {"minus at the start", "", 1, false, "-", "-", 2, true},
        {"minus before a plus", "+", 1, false, "-", "-+", 2, true},
        {"back-quote", "ab", 2, false, "`", "a->b", 4, true},
        {"replace first", "xy", 2, true, "q", "q", 2, true},
        {"control character", "ab", 3, false, "\x01", "ab", 3, false},
        {"upper code page byte", "ab", 3, false, "\xE9", "ab\xE9", 4, true},
        {"full line", Chars(250), 1, false, "x", Chars(250), 1, false},
        {"full line, one trailing blank", Chars(249) + " ", 1, false, "x", Chars(249), 1, false},
        {"full line, two trailing blanks", Chars(248) + "  ", 1, false, "x", "x" + Chars(248), 2, true},
        {"caret in the dropped blanks", Chars(248) + "  ", 251, false, "x", Chars(248) + "x", 250, true},
        {"249 characters", Chars(249), 1, false, "x", Chars(249), 1, false},
        {"249 ending in a blank", Chars(248) + " ", 249, false, "x", Chars(248) + "x", 250, true},
        {"plus-minus at the limit", Chars(247) + "+  ", 249, false, "-", Chars(247) + "\xB1", 249, true},
        {"longer than the limit", Chars(251), 1, false, "x", Chars(251), 1, false},
    };
    for (const TTypingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Start, c.Caret, c.ReplaceFirst);
        // With replace-first set, "xy" with caret 2 becomes "q" with caret 2: the first key
        // replaces the whole text.
        EXPECT_EQ(Play(editor, c.Keys), c.Accepted);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(editor.Caret(), c.CaretAfter);
        // Changed must match whether the text differs from the start, so the refused key that only
        // trimmed a trailing blank still counts as a change.
        EXPECT_EQ(editor.Changed(), c.Text != c.Start);
        // The bound string may exceed 250 characters only when it started longer, as in the
        // 251-character case the editor leaves alone.
        EXPECT_LE(text.size(), 250u + (c.Start.size() > 250 ? 1 : 0));
    }
}

struct TKeysCase {
    std::string Start;
    int Caret;
    std::string Keys;
    std::string Text;
    int CaretAfter;
    // Selection bounds are inclusive 1-based character positions.
    int First, Last;  // the selection, -1 when none
};

TEST_F(EStrEditing, CaretSelectionAndClipboardTable) {
    // From caret 3 in "abcdef", two SelectRight steps select characters 3..4 and leave the caret
    // at 5. A plain X typed over that selection replaces "cd", giving "abXef" with caret 4. A
    // plain Left clears the selection and steps back one place. SelectEnd on "ab  " stops after
    // the last non-blank, at caret 3.
    const TKeysCase cases[] = {
        {"abcdef", 3, "{SR}{SR}", "abcdef", 5, 3, 4},
        {"abcdef", 3, "{SR}{SR}{SL}", "abcdef", 4, 3, 3},
        {"abcdef", 3, "{SL}{SL}", "abcdef", 1, 1, 2},
        {"abcdef", 3, "{SL}{SR}", "abcdef", 3, -1, -1},
        {"abcdef", 3, "{SL}{SL}{SR}", "abcdef", 2, 2, 2},
        {"abcdef", 3, "{SE}", "abcdef", 7, 3, 6},
        {"ab  ", 1, "{SE}", "ab  ", 3, 1, 2},
        {"abcdef", 4, "{SR}{SH}", "abcdef", 1, 1, 3},
        {"abcdef", 1, "{SL}", "abcdef", 1, -1, -1},
        {"abcdef", 3, "{SR}{SR}X", "abXef", 4, -1, -1},
        {"abcdef", 3, "{SR}{BS}", "abdef", 3, -1, -1},
        {"abcdef", 3, "{SR}{SR}{DEL}", "abef", 3, -1, -1},
        {"abcdef", 3, "{SR}{SR}{L}", "abcdef", 4, -1, -1},
        {"ab  ", 1, "{E}", "ab  ", 3, -1, -1},
        {"abc", 2, "{H}", "abc", 1, -1, -1},
        {"abc", 4, "{R}", "abc", 4, -1, -1},
        {"abc", 1, "{BS}", "abc", 1, -1, -1},
        {"abc", 4, "{DEL}", "abc", 4, -1, -1},
        {"abc", 2, "{DEL}", "ac", 2, -1, -1},
        {"abc", 2, "{BS}", "bc", 1, -1, -1},
        {"abcdef", 2, "{SR}{SR}{X}{E}{V}", "adefbc", 7, -1, -1},
        {"abcdef", 1, "{SR}{C}{E}{V}{V}", "abcdefaa", 9, -1, -1},
        {"abcdef", 1, "{SR}{C}{R}{SR}{SR}{V}", "abaef", 4, -1, -1},
    };
    for (const TKeysCase& c : cases) {
        SCOPED_TRACE(c.Start + " at " + std::to_string(c.Caret) + ": " + c.Keys);
        // The clipboard is a fixture member that outlives each case, so it is emptied here to keep
        // one case's copy out of the next.
        clipboard = {};
        Start(c.Start, c.Caret);
        Play(editor, c.Keys);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(editor.Caret(), c.CaretAfter);
        EXPECT_EQ(editor.SelectionFirst(), c.First);
        EXPECT_EQ(editor.SelectionLast(), c.Last);
    }
}

TEST_F(EStrEditing, ClipboardIsSharedAndCopyNeedsASelection) {
    std::string other = "xyz";
    // A second editor on the same clipboard shows that a copy made in one editor can be pasted in
    // another.
    TEStr second{clipboard};
    second.Bind(other);
    // Bound to other but given no caret here; SetCaret below places it at 4, the end of "xyz",
    // before the paste.
    second.Setup(false, 'F', true);

    Start("abc", 1);
    // With no selection, Copy fails and leaves Filled false, so the second editor has nothing to
    // paste.
    EXPECT_FALSE(editor.Copy());
    EXPECT_FALSE(clipboard.Filled);
    EXPECT_FALSE(second.Paste()) << "nothing to paste";
    // From caret 1, two SelectRight steps select "ab", which is copied.
    Play(editor, "{SR}{SR}{C}");
    second.SetCaret(4);
    EXPECT_TRUE(second.Paste());
    EXPECT_EQ(other, "xyzab");
    EXPECT_EQ(text, "abc") << "copy leaves the text";
}

TEST_F(EStrEditing, PasteAndInsertTextKeepTheLimit) {
    clipboard = {"xy", true};
    // Caret 250 is the end of a 249-character line, where a two-character paste would need 251
    // characters.
    Start(Chars(249), 250);
    EXPECT_FALSE(editor.CanPaste());
    EXPECT_FALSE(editor.Paste());
    EXPECT_EQ(text, Chars(249));
    // A refused paste beeps once; the refused InsertText below beeps a second time.
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_FALSE(editor.InsertText("xy"));
    EXPECT_EQ(sink.Beeps, 2);
    EXPECT_FALSE(editor.Changed());

    // Over a selection that frees the room it fits.
    Play(editor, "{SL}{SL}");
    EXPECT_TRUE(editor.CanPaste());
    EXPECT_TRUE(editor.Paste());
    EXPECT_EQ(text, Chars(247) + "xy");

    // A padded line takes text while its content fits; the padding gives way.
    Start("abc" + Chars(247, ' '), 4);
    // 200 characters go in and 200 of the 247 blanks give way, so the line stays at 250 with caret
    // 4 + 200 = 204.
    EXPECT_TRUE(editor.InsertText(Chars(200, 'x')));
    EXPECT_EQ(text, "abc" + Chars(200, 'x') + Chars(47, ' '));
    EXPECT_EQ(editor.Caret(), 204);
    clipboard = {Chars(47, 'y'), true};
    // The 47 pasted characters replace the last 47 blanks, filling all 250 with content, after
    // which even one more character is refused.
    EXPECT_TRUE(editor.Paste());
    EXPECT_EQ(text, "abc" + Chars(200, 'x') + Chars(47, 'y'));
    EXPECT_FALSE(editor.InsertText("z"));

    // Text placed among the padding still counts up to where it ends.
    Start("a" + Chars(249, ' '), 249);
    EXPECT_FALSE(editor.InsertText("xyz"));
    EXPECT_TRUE(editor.InsertText("xy"));
    EXPECT_EQ(text, "a" + Chars(247, ' ') + "xy");
}

TEST_F(EStrEditing, ReplaceFirstEndsWithInsertPasteAndBackspace) {
    Start("old", 2, true);
    // InsertText replaces the whole text while replace-first is set and then ends that mode, so
    // the following key appends.
    EXPECT_TRUE(editor.InsertText("new"));
    EXPECT_EQ(text, "new");
    Play(editor, "!");
    EXPECT_EQ(text, "new!");

    clipboard = {"pasted", true};
    Start("old", 2, true);
    // The expected text shows the paste placed in front of the old text, with the old text kept.
    EXPECT_TRUE(editor.Paste());
    Play(editor, "!");
    EXPECT_EQ(text, "pasted!old") << "the paste is kept, not replaced by the next key";

    Start("old", 4, true);
    // Backspace ends replace-first after removing the last character, so the next key is typed
    // after "ol".
    Play(editor, "{E}{BS}!");
    EXPECT_EQ(text, "ol!");
}

TEST_F(EStrEditing, UnboundOrDisabledEditsNothing) {
    // No Bind has been called yet, so the editor refuses keys and text and reports an empty
    // Text().
    EXPECT_FALSE(editor.KeyPress('a'));
    EXPECT_FALSE(editor.InsertText("a"));
    EXPECT_EQ(editor.Text(), "");
    Start("abc", 4);
    editor.SetEnabled(false);
    EXPECT_FALSE(Play(editor, "x"));
    // A disabled editor refuses Backspace as well as typed keys, and the bound text stays as it
    // was.
    EXPECT_FALSE(Play(editor, "{BS}"));
    EXPECT_EQ(text, "abc");
    editor.SetEnabled(true);
    // After Unbind, the editor no longer writes into the string it was bound to.
    editor.Unbind();
    EXPECT_FALSE(editor.KeyPress('a'));
    EXPECT_EQ(text, "abc");
}

TEST_F(EStrEditing, NonBlankPositions) {
    struct {
        std::string Text;
        int First, Last;
    } const cases[] = {{"", 1, 0}, {"   ", 4, 0}, {"  ab ", 3, 4}, {"x", 1, 1}};
    for (const auto& c : cases) {
        Start(c.Text, 1);
        EXPECT_EQ(editor.FirstNonBlank(), c.First) << '"' << c.Text << '"';
        EXPECT_EQ(editor.LastNonBlank(), c.Last) << '"' << c.Text << '"';
    }
}

TEST_F(EStrEditing, TextPlacementBySide) {
    test::TRecordingCanvas canvas;  // 7 pixels a character
    Start("abcd", 3);
    // Column is shared by all three sides here, so only Side changes the result between cases.
    editor.Column = 5;
    struct {
        int Side, TextX;
    } const cases[] = {{1, 65}, {0, 46}, {-1, 27}};
    for (const auto& c : cases) {
        editor.Side = c.Side;
        EXPECT_EQ(editor.TextX(canvas, 20, 2), c.TextX) << "side " << c.Side;
        // Caret 3 stands after two characters, so at 7 pixels each the caret is 14 pixels right of
        // the text start.
        EXPECT_EQ(editor.CaretX(canvas, 20, 2), c.TextX + 14) << "side " << c.Side;
    }
}

TEST_F(EStrEditing, BoxedScrollKeepsTheCaretInTheBox) {
    test::TRecordingCanvas canvas;
    text = Chars(20);
    editor.Bind(text);
    // This Setup call, unlike Start, uses the box form that KeepCaretInBox and BoxLeft and
    // BoxWidth work with.
    editor.Setup(false, 0, true);
    editor.BoxLeft = 100;
    editor.BoxWidth = 50;
    struct {
        int Caret, Scroll;
    } const steps[] = {
        {21, 95},  // past the right edge by the excess
        {1, 0},    // left of the box: to its middle, not below 0
        {11, 25},
        {8, 25},   // in the right half: kept
        {7, 3},    // in the left half: less by the distance from the left edge
        {4, 0},
    };
    for (const auto& s : steps) {
        editor.SetCaret(s.Caret);
        // Each step starts from the scroll the step before left behind, so the order of these rows
        // matters.
        editor.KeepCaretInBox(canvas, 20);
        EXPECT_EQ(editor.Scroll(), s.Scroll) << "caret " << s.Caret;
    }
    EXPECT_EQ(editor.TextX(canvas, 20, 7), 105) << "boxed text starts a quarter cell into the box";
    editor.Setup(false, 0, true);
    // Running Setup again leaves the scroll at 0.
    EXPECT_EQ(editor.Scroll(), 0);
}

} // namespace
} // namespace zk
