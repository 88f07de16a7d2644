#include "DocumentForm.h"

#include "BodyEditor.h"
#include "DkSettings.h"
#include "ItemChecks.h"
#include "ItemTitle.h"
#include "RichTextCommands.h"
#include "RtfDocument.h"
#include "common/CodePage.h"
#include "dokrano/DkFile.h"
#include "dokrano/ItemTree.h"
#include "dokrano/RtfReader.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace zk::dokrano {

namespace {

QString Text(const std::string& cp1251) { return QString::fromStdString(CodePage::ToUtf8(cp1251)); }

TDocumentItem Collect(const QTreeWidgetItem& item) {
    TDocumentItem record = static_cast<const TDkItem&>(item).Record;
    record.Children.clear();
    // The flag is the tree's; a value other than 0 and 1 read from the file stays while collapsed.
    if (item.isExpanded()) record.Expanded = 1;
    else if (record.Expanded == 1) record.Expanded = 0;
    for (int i = 0; i < item.childCount(); ++i) record.Children.push_back(Collect(*item.child(i)));
    return record;
}

TDkItem* Build(const TDocumentItem& record) {
    TDocumentItem own = record;
    own.Children.clear();
    auto* item = new TDkItem(std::move(own));
    for (const TDocumentItem& child : record.Children) item->addChild(Build(child));
    return item;
}

size_t Depth(const QTreeWidgetItem* item) {
    size_t depth = 0;
    for (; item; item = item->parent()) ++depth;
    return depth;
}

QString RenderedText(const std::string& rtf) {
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    return document.toPlainText().trimmed();
}

} // namespace

TDkItem::TDkItem(TDocumentItem record) : Record(std::move(record)) {
    setText(0, Text(Record.Title));
    setFlags(flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    ShowCheck(*this, Record);
}

TItemTree::TItemTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checks = new TItemCheckStyle;
    checks->setParent(this);
    setStyle(checks);
}

void TItemTree::dragMoveEvent(QDragMoveEvent* event) {
    // Any place is offered; the drop decides.
    if (event->source() == this) event->acceptProposedAction();
    else event->ignore();
}

void TItemTree::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* dragged = currentItem();
    // Qt removes nothing for a copy; the move is ours, after the drag has ended.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QTimer::singleShot(0, this, [this, target, dragged] { emit DropRequested(target, dragged); });
}

TForm1::TForm1(IDkUi& ui, IDocumentHost& host, QWidget* parent)
    : QMainWindow(parent), ui_(ui), host_(host), tree_(new TItemTree(this)), editor_(new TBodyEditor(this)) {
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(editor_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 600});
    setCentralWidget(splitter);
    editor_->setAcceptRichText(true);
    editor_->setTabChangesFocus(false);
    editor_->setEnabled(false);
    FindDialog2 = new TFindDialog(TFindDialog::TKind::Title, this);
    BuildCommands();
    BuildRichTextCommands();
    const QByteArray layout = ReadBarLayout(QStringLiteral("PositionBar"));
    if (!layout.isEmpty()) restoreState(layout);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        Guard([&] { SwitchTo(current); });
    });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { Guard([&] { ItemChanged(item); }); });
    connect(tree_, &TItemTree::DropRequested, this,
            [this](QTreeWidgetItem* target, QTreeWidgetItem* dragged) { Guard([&] { DropItem(target, dragged); }); });
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!loading_ && editing_) SetModified(true);
    });
    connect(FindDialog2, &TFindDialog::Find, this,
            [this](const QString& text, const TFindOptions& options) { Guard([&] { FindTitle(text, options.MatchCase); }); });
}

TForm1::TForm1(IDkUi& ui, IDocumentHost& host, const QString& name, QWidget* parent) : TForm1(ui, host, parent) {
    name_ = name;
    setWindowTitle(name);
    UpdateCommands();
}

TForm1::TForm1(IDkUi& ui, IDocumentHost& host, const QString& path, TDocumentTree tree, QWidget* parent)
    : TForm1(ui, host, parent) {
    {
        const QSignalBlocker blocker(tree_);
        for (const TDocumentItem& item : tree.Items()) tree_->addTopLevelItem(Build(item));
    }
    SetPath(path);
    UpdateCommands();
}

TForm1::~TForm1() {
    WriteBarLayout(QStringLiteral("PositionBar"), saveState());
    // The tree and the editor go after this window; what they signal then is no longer ours.
    tree_->disconnect(this);
    editor_->document()->disconnect(this);
    editor_->disconnect(RichText);
    static_cast<TBodyEditor*>(editor_)->UndoNames().disconnect(RichText);
    for (QToolBar* bar : bars_) bar->disconnect(this);
}

void TForm1::BuildCommands() {
    auto action = [this](const QString& text, QStyle::StandardPixmap icon, void (TForm1::*command)()) {
        auto* a = new QAction(style()->standardIcon(icon), text, this);
        connect(a, &QAction::triggered, this, [this, command] { Guard([&] { (this->*command)(); }); });
        return a;
    };
    NewItemAction = action(QStringLiteral("Новый пункт"), QStyle::SP_FileIcon, &TForm1::AddItem);
    NewSubItemAction = action(QStringLiteral("Новый подпункт"), QStyle::SP_FileDialogNewFolder, &TForm1::AddSubItem);
    DeleteItemAction = action(QStringLiteral("Удалить пункт"), QStyle::SP_TrashIcon, &TForm1::DeleteItem);
    PreviousAction = action(QStringLiteral("Пункт назад"), QStyle::SP_ArrowUp, &TForm1::PreviousItem);
    NextAction = action(QStringLiteral("Пункт вперёд"), QStyle::SP_ArrowDown, &TForm1::NextItem);
    RefreshAction = action(QStringLiteral("Обновить содержание пункта"), QStyle::SP_BrowserReload, &TForm1::RefreshItem);
    FindAction = action(QStringLiteral("Поиск пункта"), QStyle::SP_FileDialogContentsView, &TForm1::ShowFindDialog);

    PositionBar = addToolBar(QStringLiteral("Пункты"));
    PositionBar->setObjectName(QStringLiteral("Panel5"));
    PositionBar->addActions({NewItemAction, NewSubItemAction, DeleteItemAction, PreviousAction, NextAction,
                             RefreshAction, FindAction});
    bars_ << PositionBar;

    // The tree's pop-up menu names the same commands as the input boxes do.
    auto popup = [this](const QString& text, const QKeySequence& keys, void (TForm1::*command)()) {
        auto* a = new QAction(text, tree_);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, command] { Guard([&] { (this->*command)(); }); });
        tree_->addAction(a);
        return a;
    };
    popup(QStringLiteral("Добавить пункт"), QKeySequence(Qt::ALT | Qt::Key_W), &TForm1::AddItem);
    popup(QStringLiteral("Добавить подпункт"), QKeySequence(Qt::ALT | Qt::Key_E), &TForm1::AddSubItem);
    popup(QStringLiteral("Удалить пункт"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &TForm1::DeleteItem);
}

void TForm1::BuildRichTextCommands() {
    RichText = new TRichTextCommands(*this, *static_cast<TBodyEditor*>(editor_), ui_, [this] { return path_; });
    bars_ << RichText->Bars();
    auto* editor = static_cast<TBodyEditor*>(editor_);
    connect(editor, &TBodyEditor::LeftOut, this, [this](const QString& status) { host_.ShowStatus(status); });
    // After the drop: its source waits for the drop to end.
    connect(editor, &TBodyEditor::Refused, this, [this](const QString& message) { ui_.ShowError(QStringLiteral("Ошибка"), message); },
            Qt::QueuedConnection);
    for (QToolBar* bar : bars_)
        connect(bar, &QToolBar::visibilityChanged, this, [this] { host_.CommandsChanged(); });
    // A file loaded into the item is its body at once.
    connect(RichText, &TRichTextCommands::Imported, this, [this] {
        editor_->document()->setModified(true);
        StoreBody();
        tree_->setFocus();
        SetModified(true);
    });
}

void TForm1::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"), QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::SetModified(bool modified) {
    modified_ = modified;
    host_.SetSaveButton(modified);
}

void TForm1::SetPath(const QString& path) {
    path_ = path;
    setWindowTitle(path);
}

TDocumentTree TForm1::Document() {
    StoreBody();
    TDocumentTree document;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) document.Items().push_back(Collect(*tree_->topLevelItem(i)));
    return document;
}

QList<TDkItem*> TForm1::AllItems() const {
    QList<TDkItem*> items;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) items << static_cast<TDkItem*>(*it);
    return items;
}

void TForm1::StoreBody() {
    if (!editing_ || !editor_->document()->isModified()) return;
    editing_->Record.Body = WriteRtfDocument(*editor_->document());
    editor_->document()->setModified(false);
}

void TForm1::SwitchTo(QTreeWidgetItem* item) {
    StoreBody();
    ShowItemStatus();
    // A cleared selection leaves the editor with the item it holds, still editable.
    if (item || !editing_) {
        editing_ = static_cast<TDkItem*>(item);
        if (editing_) RefreshTitle(*editing_);
        LoadBody();
    }
    UpdateCommands();
}

void TForm1::LoadBody() {
    loading_ = true;
    uint32_t problems = 0;
    if (editing_) problems = ReadRtfDocument(editing_->Record.Body, *editor_->document());
    else editor_->document()->clear();
    editor_->document()->setModified(false);
    editor_->setEnabled(editing_ != nullptr);
    RichText->BodyLoaded(editing_ != nullptr);
    loading_ = false;
    if (problems & rpStructure) ui_.ShowError(DkCaption, QStringLiteral("Ошибка загрузки") + LoadProblemText(problems));
}

void TForm1::ShowItemStatus() {
    QTreeWidgetItem* current = tree_->currentItem();
    host_.ShowStatus(current ? QStringLiteral("Текущий пункт: ") + current->text(0) : QStringLiteral("Главное меню"));
}

TItemPath TForm1::PathOf(const QTreeWidgetItem* item) const {
    TItemPath path;
    for (; item; item = item->parent())
        path.insert(path.begin(), size_t(item->parent() ? item->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                                                         : tree_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item))));
    return path;
}

void TForm1::RefreshTitle(TDkItem& item) {
    const QString numberTitle = Text(ItemNumberTitle(PathOf(&item), item.Record.Title));
    if (RenderedText(item.Record.TitleRTF) != numberTitle.trimmed()) item.Record.TitleRTF = TitleRtf(numberTitle);
}

bool TForm1::Holds(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item) const {
    for (; item; item = item->parent())
        if (item == ancestor) return true;
    return false;
}

std::optional<std::string> TForm1::AskTitle(const QString& caption) {
    const QString prompt = QStringLiteral("Название");
    // A refused title is offered again as typed, for the user to mend the character.
    for (std::optional<QString> title = ui_.InputText(caption, prompt); title; title = ui_.InputValue(caption, prompt, *title)) {
        if (std::optional<std::string> bytes = TitleBytes(*title)) return bytes;
        RefuseTitle(*title);
    }
    return std::nullopt;
}

void TForm1::RefuseTitle(const QString& title) {
    ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("В названии есть знаки вне кодовой страницы 1251: ") + title);
}

void TForm1::AddItem() {
    const std::optional<std::string> title = AskTitle(QStringLiteral("Пункт"));
    if (!title) return;
    TDocumentItem record;
    record.Title = *title;
    auto* item = new TDkItem(std::move(record));
    QTreeWidgetItem* current = tree_->currentItem();
    if (current && current->parent()) current->parent()->addChild(item);
    else tree_->addTopLevelItem(item);
    SetModified(true);
    if (!current) tree_->setCurrentItem(tree_->topLevelItem(0));
    UpdateCommands();
}

void TForm1::AddSubItem() {
    QTreeWidgetItem* current = tree_->currentItem();
    if (Depth(current) + 1 > MaxItemLevels) {
        ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Пункты не могут быть вложены глубже 1000 уровней"));
        return;
    }
    const std::optional<std::string> title = AskTitle(QStringLiteral("Подпункт"));
    if (!title) return;
    TDocumentItem record;
    record.Title = *title;
    auto* item = new TDkItem(std::move(record));
    if (current) current->addChild(item);
    else tree_->addTopLevelItem(item);
    SetModified(true);
    // The new item is in sight and its body in the editor.
    if (current) current->setExpanded(true);
    tree_->setCurrentItem(item);
    UpdateCommands();
}

void TForm1::DeleteItem() {
    QTreeWidgetItem* current = tree_->currentItem();
    if (!current || !ui_.AskOkCancel(QStringLiteral("Удалить ") + current->text(0) + QStringLiteral(" ?"))) return;
    // The body being edited goes with its item.
    if (Holds(current, editing_)) editing_ = nullptr;
    {
        const QSignalBlocker blocker(tree_);
        delete current;
    }
    SetModified(true);
    SwitchTo(tree_->currentItem());
}

void TForm1::NextItem() { StepItem(1); }

void TForm1::PreviousItem() { StepItem(-1); }

void TForm1::StepItem(int step) {
    const QList<TDkItem*> items = AllItems();
    if (items.isEmpty()) return;
    const qsizetype at = items.indexOf(static_cast<TDkItem*>(tree_->currentItem()));
    if (at < 0) tree_->setCurrentItem(items.first());
    else if (at + step >= 0 && at + step < items.size()) tree_->setCurrentItem(items[at + step]);
    UpdateCommands();
}

void TForm1::RefreshItem() {
    StoreBody();
    SwitchTo(tree_->currentItem());
}

void TForm1::ShowFindDialog() {
    FindDialog2->show();
    FindDialog2->raise();
}

void TForm1::FindTitle(const QString& text, bool matchCase) {
    const QList<TDkItem*> items = AllItems();
    if (items.isEmpty()) return;
    if (!tree_->currentItem()) tree_->setCurrentItem(items.first());
    const QString wanted = matchCase ? text : text.toUpper();
    for (qsizetype i = items.indexOf(static_cast<TDkItem*>(tree_->currentItem())) + 1; i < items.size(); ++i) {
        const QString title = matchCase ? items[i]->text(0) : items[i]->text(0).toUpper();
        if (title.contains(wanted)) {
            tree_->setCurrentItem(items[i]);
            return;
        }
    }
    ui_.ShowExclamation(QStringLiteral("Поиск закончен"), QStringLiteral("Нет совпадений"));
    tree_->setCurrentItem(nullptr);
}

bool TForm1::DropItem(QTreeWidgetItem* target, QTreeWidgetItem* dragged) {
    const QList<TDkItem*> items = AllItems();
    std::vector<size_t> levels;
    for (TDkItem* item : items) levels.push_back(Depth(item));
    const qsizetype draggedAt = items.indexOf(static_cast<TDkItem*>(dragged));
    const qsizetype targetAt = items.indexOf(static_cast<TDkItem*>(target));
    if (draggedAt < 0 || !IsValidDropTarget(levels, targetAt < 0 ? std::nullopt : std::optional<size_t>(targetAt), size_t(draggedAt)))
        return false;
    StoreBody();
    const std::vector<TDocumentItem> copies = CopyItemTree(Collect(*dragged));
    for (const TDocumentItem& copy : copies)
        if (Depth(target) + SubtreeLevels(copy) > MaxItemLevels) {
            ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Пункты не могут быть вложены глубже 1000 уровней"));
            return false;
        }
    // The stored bodies travel with the copies; the editor takes up the moved item anew.
    editing_ = nullptr;
    QTreeWidgetItem* moved = target;
    {
        const QSignalBlocker blocker(tree_);
        delete dragged;
        for (size_t i = 0; i < copies.size(); ++i) {
            TDkItem* copy = Build(copies[i]);
            target->addChild(copy);
            if (i == 0) moved = copy;
        }
        target->setExpanded(true);
        tree_->setCurrentItem(moved);
    }
    SetModified(true);
    SwitchTo(moved);
    return true;
}

void TForm1::ItemChanged(QTreeWidgetItem* widgetItem) {
    auto* item = static_cast<TDkItem*>(widgetItem);
    if (HasCheck(item->Record) && item->checkState(0) != CheckStateOf(item->Record)) CheckClicked(*item);
    else TitleEdited(item);
}

void TForm1::CheckClicked(TDkItem& item) {
    // A radio button's group is its siblings.
    QTreeWidgetItem* parent = item.parent();
    QList<TDkItem*> siblings;
    for (int i = 0, count = parent ? parent->childCount() : tree_->topLevelItemCount(); i < count; ++i)
        siblings << static_cast<TDkItem*>(parent ? parent->child(i) : tree_->topLevelItem(i));
    std::vector<TDocumentItem*> records;
    for (TDkItem* sibling : siblings) records.push_back(&sibling->Record);
    const bool changed = ClickCheck(item.Record, item.checkState(0), records);
    {
        const QSignalBlocker blocker(tree_);
        for (TDkItem* sibling : siblings) ShowCheck(*sibling, sibling->Record);
    }
    if (changed) SetModified(true);
}

void TForm1::TitleEdited(QTreeWidgetItem* widgetItem) {
    auto* item = static_cast<TDkItem*>(widgetItem);
    const std::optional<std::string> title = TitleBytes(item->text(0));
    const QString typed = item->text(0);
    const QSignalBlocker blocker(tree_);
    if (!title || *title == item->Record.Title) {
        item->setText(0, Text(item->Record.Title));
        if (!title) RefuseTitle(typed);
        return;
    }
    item->Record.Title = *title;
    item->setText(0, Text(*title));
    SetModified(true);
    if (item == tree_->currentItem()) {
        RefreshTitle(*item);
        ShowItemStatus();
    }
}

// Saved onto a file another window holds, the two windows would save over each other: that is
// refused before the user is asked whether to replace the file. Not replacing it goes back to
// the dialog.
std::optional<QString> TForm1::ChooseFile() {
    const QString start = path_.isEmpty() ? QDir(host_.DocumentsFolder()).filePath(name_ + QStringLiteral(".dk")) : path_;
    return ChooseFileToWrite(
        ui_, DocumentSaveCaption, [&](const QString& last) { return ui_.ChooseSaveFile(last.isEmpty() ? start : last); },
        [&](const QString& file) -> std::optional<QString> {
            if (!host_.OpenElsewhere(file, *this)) return std::nullopt;
            return QStringLiteral("Файл ") + file + QStringLiteral(" открыт в другом окне.\nЗакройте его там или выберите другое имя.");
        });
}

bool TForm1::WriteTo(const QString& path) {
    for (TDkItem* item : AllItems()) RefreshTitle(*item);
    try {
        SaveToFile(Document(), path.toStdString());
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"),
                      QStringLiteral("Не удалось сохранить ") + path + QStringLiteral(":\n") + ErrorText(e));
        return false;
    }
    SetPath(path);
    SetModified(false);
    return true;
}

bool TForm1::Save() {
    StoreBody();
    if (!path_.isEmpty() && QFileInfo(path_).isFile()) return WriteTo(path_);
    return SaveAs();
}

bool TForm1::SaveAs() {
    StoreBody();
    const std::optional<QString> file = ChooseFile();
    return file && WriteTo(*file);
}

void TForm1::UpdateCommands() {
    const QList<TDkItem*> items = AllItems();
    const qsizetype at = items.indexOf(static_cast<TDkItem*>(tree_->currentItem()));
    const bool selected = at >= 0;
    NewSubItemAction->setEnabled(selected);
    DeleteItemAction->setEnabled(selected);
    RefreshAction->setEnabled(selected);
    FindAction->setEnabled(!items.isEmpty());
    PreviousAction->setEnabled(at > 0);
    NextAction->setEnabled(!items.isEmpty() && at + 1 < items.size());
    host_.CommandsChanged();
}

void TForm1::Activated() {
    ShowItemStatus();
    host_.SetSaveCommands(true);
    host_.SetSaveButton(modified_);
}

bool TForm1::PanelsHidden() const {
    return std::none_of(bars_.begin(), bars_.end(), [](QToolBar* bar) { return bar->isVisibleTo(bar->parentWidget()); });
}

void TForm1::ShowPanels() {
    for (QToolBar* bar : bars_) bar->show();
}

void TForm1::closeEvent(QCloseEvent* event) {
    Guard([&] {
        host_.SetSaveCommands(false);
        if (!modified_) {
            event->accept();
            return;
        }
        const QString file = QFileInfo(windowTitle()).fileName();
        const IDkUi::TAnswer answer = ui_.AskYesNoCancel(QStringLiteral("Сохранить ") + file + QStringLiteral(" ?"));
        if (answer == IDkUi::TAnswer::No || (answer == IDkUi::TAnswer::Yes && Save())) {
            event->accept();
            return;
        }
        event->ignore();
        host_.StopClosing();
        host_.SetSaveCommands(true);
    });
}

std::optional<std::string> TitleBytes(const QString& title) {
    const std::string utf8 = title.toStdString();
    std::string bytes = CodePage::FromUtf8(utf8);
    if (CodePage::ToUtf8(bytes) != utf8) return std::nullopt;
    if (bytes.size() > 255) bytes.resize(255);
    return bytes;
}

} // namespace zk::dokrano
