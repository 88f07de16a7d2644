#pragma once
#include "PageFixtures.h"
#include "RecordingCanvas.h"
#include "RecordingSink.h"
#include "ScriptedSearchDialog.h"
#include "ScriptedUi.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Editor.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/WPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::test {

// Keeps what the editor asked of its host.
class TRecordingHost final : public TNullEditorHost {
public:
    void Scrolled() override { ++Scrolls; }
    void Invalidate() override { ++Invalidations; }
    void SetCursorShape(TCursorShape shape) override { Shapes.push_back(shape); }
    void ShowHint(const std::string& text) override { Hint = text; }
    void Changed() override { ++Changes; }
    void ShowError(const std::string& text) override { Errors.push_back(text); }

    int Scrolls = 0;
    int Invalidations = 0;
    int Changes = 0;
    std::string Hint;
    std::vector<TCursorShape> Shapes;
    std::vector<std::string> Errors;
};

// An editor on a page of its own, 1000 x 600 pixels of 18-pixel cells, characters 7 pixels wide.
class EditorFixture : public testing::Test {
protected:
    EditorFixture();

    // A new current page holding Objects, taken by the editor; the cursor on record Index.
    void Open(const std::vector<TSampleObject>& objects, int index = 0);
    void OpenNew();
    // Record offsets of the current page in order.
    std::vector<uint32_t> Offsets();
    int IndexOf(uint32_t offset);
    int CursorIndex() { return IndexOf(editor.CursorObject().Offset); }
    void MoveTo(int index);
    std::vector<std::string> Page() { return Describe(*db.CurrentPage()); }
    Bytes PageBytes() {
        auto used = db.CurrentPage()->Algorithm.Used();
        return {used.begin(), used.end()};
    }
    void Type(const std::string& text) {
        for (char c : text) editor.KeyPress(c);
    }
    // The pixel at the middle of a cell.
    static int X(int column) { return column * 18 + 9; }
    static int Y(int row) { return row * 18 + 9; }

    TMessageContext context;
    TRecordingSink sink;
    TMessageScope scope{context};
    TDB db;
    TDefaultColors colors;
    TWPage view{colors};
    TRecordingHost host;
    TLineClipboard clipboard;
    TNullSetterDialog setter;
    TNullChipCheck chip;
    TScriptedUi ui;
    TObjectSearch search{ui};
    TScriptedDialog searchDialog{search};
    TEditor editor{db, view, host, clipboard, {setter, chip, search}};
};

} // namespace zk::test
