/*
 * Builds the shared editor test bench and offers helpers that load pages and place the cursor by
 * record index. Indices come from walking record offsets of the current page from offset 0, so
 * tests can say "record 3" rather than compute offsets.
 */
#include "EditorFixture.h"

#include <cstdio>

namespace zk::test {

EditorFixture::EditorFixture() {
    context.Sink = &sink;
    search.BindDialog(&searchDialog);
    TRecordingCanvas measure;
    // The view is sized once against a throwaway measuring canvas, giving every test the same 1000
    // x 600 geometry.
    view.SetSize(1000, 600, measure);
}

void EditorFixture::Open(const std::vector<TSampleObject>& objects, int index) {
    PageOf(db, objects);
    // The editor must take the page after PageOf makes it current, or it would still work on the
    // page it held before.
    editor.TakePage();
    MoveTo(index);
}

void EditorFixture::OpenNew() {
    // NewPage(PageCount()) adds the page after all existing ones.
    db.NewPage(db.PageCount());
    editor.TakePage();
}

std::vector<uint32_t> EditorFixture::Offsets() {
    std::vector<uint32_t> offsets;
    TPObj r(db.CurrentPageVar());
    uint32_t at = 0;
    // Offset 0 is recorded before the first step, so even a single-record page yields one offset.
    do offsets.push_back(at);
    while (r.NextOffset(at));
    return offsets;
}

int EditorFixture::IndexOf(uint32_t offset) {
    const auto offsets = Offsets();
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] == offset) return static_cast<int>(i);
    // -1 means the offset is not the start of any record on the page.
    return -1;
}

void EditorFixture::MoveTo(int index) {
    // Counting from PageStart makes the index absolute, whatever the cursor was on before.
    editor.PageStart();
    for (int i = 0; i < index; ++i) editor.NextObject();
}

} // namespace zk::test
