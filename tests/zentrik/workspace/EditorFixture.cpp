#include "EditorFixture.h"

#include <cstdio>

namespace zk::test {

std::string Describe(const TPObj& r) {
    std::string text(1, r.Kind());
    text += " " + std::to_string(r.Column()) + "," + std::to_string(r.Row());
    const std::string body = r.Kind() == ObjKind::Setter ? std::string() : r.Text();
    if (!body.empty()) text += " " + body;
    if (r.Kind() == ObjKind::Condition || r.Kind() == ObjKind::Jump) {
        text += " ->" + r.Link() + " [";
        const auto moves = r.Vector();
        for (size_t i = 0; i < moves.size(); ++i) text += (i ? "," : "") + std::to_string(moves[i]);
        text += "] s" + std::to_string(r.Side());
    } else if (r.Kind() == ObjKind::Vertex || r.Kind() == ObjKind::Label) {
        if (r.Side() != 1) text += " s" + std::to_string(r.Side());
    }
    if (r.Flags() != 0) {
        char flags[8];
        std::snprintf(flags, sizeof flags, " f%02X", r.Flags());
        text += flags;
    }
    return text;
}

std::vector<std::string> Describe(TPg& page) {
    std::vector<std::string> lines;
    if (page.Algorithm.Size() == 0) return lines;
    TPg* current = &page;
    TPObj r(&current);
    r.Decode();
    do lines.push_back(Describe(r));
    while (r.NextObject());
    return lines;
}

EditorFixture::EditorFixture() {
    context.Sink = &sink;
    TRecordingCanvas measure;
    view.SetSize(1000, 600, measure);
}

void EditorFixture::Open(const std::vector<TSampleObject>& objects, int index) {
    PageOf(db, objects);
    editor.TakePage();
    MoveTo(index);
}

void EditorFixture::OpenNew() {
    db.NewPage(db.PageCount());
    editor.TakePage();
}

std::vector<uint32_t> EditorFixture::Offsets() {
    std::vector<uint32_t> offsets;
    TPObj r(db.CurrentPageVar());
    uint32_t at = 0;
    do offsets.push_back(at);
    while (r.NextOffset(at));
    return offsets;
}

int EditorFixture::IndexOf(uint32_t offset) {
    const auto offsets = Offsets();
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] == offset) return static_cast<int>(i);
    return -1;
}

void EditorFixture::MoveTo(int index) {
    editor.PageStart();
    for (int i = 0; i < index; ++i) editor.NextObject();
}

} // namespace zk::test
