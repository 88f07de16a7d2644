#pragma once
#include <memory>

namespace zk {

class IUi;
class TIntegerEditorForm;
class TListForm;
class TXStr;

// The integer editor and the list chooser that every value label opens, one of each,
// reused, with the scanner the editor reads through and the boxes it shows.
class TValueDialogs {
public:
    // The dialogs stand alone, centred on the screen (the editor) or at the mouse.
    TValueDialogs(IUi& ui, TXStr& scanner);
    ~TValueDialogs();

    TIntegerEditorForm& Editor();
    TListForm& Chooser();
    IUi& Ui() { return ui_; }

private:
    IUi& ui_;
    TXStr& scanner_;
    std::unique_ptr<TIntegerEditorForm> editor_;
    std::unique_ptr<TListForm> chooser_;
};

} // namespace zk
