#include "ValueDialogs.h"

#include "IntegerEditorForm.h"
#include "ListForm.h"

namespace zk {

TValueDialogs::TValueDialogs(IUi& ui, TXStr& scanner) : ui_(ui), scanner_(scanner) {}

TValueDialogs::~TValueDialogs() = default;

TIntegerEditorForm& TValueDialogs::Editor() {
    if (!editor_) editor_ = std::make_unique<TIntegerEditorForm>(ui_, scanner_);
    return *editor_;
}

TListForm& TValueDialogs::Chooser() {
    if (!chooser_) chooser_ = std::make_unique<TListForm>();
    return *chooser_;
}

} // namespace zk
