#include "ValueDialogs.h"

#include "IntegerEditorForm.h"
#include "ListForm.h"

namespace zk {

TValueDialogs::TValueDialogs(IUi& ui, TXStr& scanner, QWidget* parent) : ui_(ui), scanner_(scanner), parent_(parent) {}

TValueDialogs::~TValueDialogs() = default;

TIntegerEditorForm& TValueDialogs::Editor() {
    if (!editor_) editor_ = std::make_unique<TIntegerEditorForm>(ui_, scanner_, parent_);
    return *editor_;
}

TListForm& TValueDialogs::Chooser() {
    if (!chooser_) chooser_ = std::make_unique<TListForm>(parent_);
    return *chooser_;
}

} // namespace zk
