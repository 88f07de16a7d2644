#pragma once
// The algorithm editor on a page of given records, with a view of a given size and
// the stand-ins for its dialogs.
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Editor.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace zk::bench {

struct TBenchEditor {
    TDB db;
    TDefaultColors settings;
    TWPage view{settings};
    TNullEditorHost host;
    TLineClipboard clipboard;
    TNullSetterDialog setter;
    TNullChipCheck chip;
    TNullObjectSearch search;
    TEditor editor{db, view, host, clipboard, {setter, chip, search}};

    TBenchEditor(const std::vector<uint8_t>& records, QImage& image) {
        db.NewPage(0).Algorithm.Assign(records);
        {
            QPainter painter(&image);
            TQtCanvas canvas(painter, image.rect());
            view.SetSize(image.width(), image.height(), canvas);
        }
        editor.TakePage();
    }

    // The cursor on the first field at or after the middle of the first of Chains chains
    // of Objects objects, scrolled into view.
    void CursorToMiddle(int objects, int chains) {
        for (int i = 0; i < objects / chains / 2; ++i) editor.NextObject();
        while (editor.CursorObject().Kind != ObjKind::Field) editor.NextObject();
        editor.EndKey();
    }
};

} // namespace zk::bench
