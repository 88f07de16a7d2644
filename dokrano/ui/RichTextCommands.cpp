#include "RichTextCommands.h"

#include "DkUi.h"
#include "DocumentForm.h"
#include "FindDialog.h"
#include "ItemExport.h"
#include "InputBytes.h"
#include "NumberBox.h"
#include "RtfDocument.h"
#include "dokrano/RtfReader.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QToolBar>

#include <exception>
#include <map>
#include <tuple>

namespace zk::dokrano {

namespace {

const QString TooManyCells = QStringLiteral("Таблица не может иметь больше %1 ячеек").arg(MaxTableCells);

// The text types of the insertion and import dialogs, which list RTF first and then text read
// automatically, as ANSI, as Unicode and (insertion only) as OEM.
TTextEncoding TextFileEncoding(int type) {
    static const TTextEncoding encodings[] = {TTextEncoding::Automatic, TTextEncoding::Ansi, TTextEncoding::Unicode,
                                              TTextEncoding::Oem};
    return encodings[std::clamp(type, 2, 5) - 2];
}

} // namespace

TRichTextCommands::TRichTextCommands(QMainWindow& window, TBodyEditor& editor, IDkUi& ui,
                                     std::function<QString()> documentFile)
    : QObject(&window), editor_(editor), ui_(ui), documentFile_(std::move(documentFile)) {
    FindDialog = new TFindDialog(TFindDialog::TKind::Body, &window);
    connect(FindDialog, &TFindDialog::Find, this, [this](const QString& text, const TFindOptions& options) { FindText(text, options); });
    BuildMenus(window);
    BuildBars(window);
    BuildPopup();
    connect(&editor_.UndoNames(), &TUndoNames::Changed, this, &TRichTextCommands::UpdateUndo);
    connect(&editor_, &QTextEdit::copyAvailable, this, &TRichTextCommands::UpdateSelection);
    connect(&editor_, &QTextEdit::currentCharFormatChanged, this, &TRichTextCommands::ShowCaretFormat);
    connect(&editor_, &QTextEdit::cursorPositionChanged, this, &TRichTextCommands::ShowParagraph);
    connect(&editor_, &QTextEdit::textChanged, this, &TRichTextCommands::UpdateExport);
    BodyLoaded(false);
}

QAction* TRichTextCommands::Command(QMenu* menu, const QString& text, const std::function<void()>& command) {
    auto* action = new QAction(text, this);
    if (menu) menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, command] {
        try {
            command();
        } catch (const std::exception& e) {
            ui_.ShowError(QStringLiteral("Ошибка"), QString::fromLocal8Bit(e.what()));
        }
    });
    editing_ << action;
    return action;
}

void TRichTextCommands::BuildMenus(QMainWindow& window) {
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("Редактирование"));
    UndoAction = Command(edit, QStringLiteral("Назад "), [this] { Undo(); });
    RedoAction = Command(edit, QStringLiteral("Вперёд "), [this] { Redo(); });
    edit->addSeparator();
    CutAction = Command(edit, QStringLiteral("Вырезать"), [this] { Cut(); });
    CopyAction = Command(edit, QStringLiteral("Копировать"), [this] { Copy(); });
    PasteAction = Command(edit, QStringLiteral("Вставить"), [this] { Paste(); });
    QMenu* pasteAs = edit->addMenu(QStringLiteral("Вставить как"));
    const QList<std::pair<QString, TPasteFormat>> formats = {{QStringLiteral("RTF"), TPasteFormat::Rtf},
                                                              {QStringLiteral("Text"), TPasteFormat::Text},
                                                              {QStringLiteral("Unicode Text"), TPasteFormat::UnicodeText}};
    for (const auto& [name, format] : formats)
        Command(pasteAs, name, [this, format] { PasteAs(format, *QGuiApplication::clipboard()->mimeData()); });
    // No source of metafiles or embedded objects here: shown, never usable.
    pasteAs->addAction(QStringLiteral("Metafile"))->setEnabled(false);
    Command(pasteAs, QStringLiteral("Bitmap"),
                               [this] { PasteAs(TPasteFormat::Bitmap, *QGuiApplication::clipboard()->mimeData()); });
    pasteAs->addAction(QStringLiteral("OLE"))->setEnabled(false);
    DeleteAction = Command(nullptr, QStringLiteral("Delete"), [this] { DeleteSelection(); });
    edit->addSeparator();
    SelectAllAction = Command(edit, QStringLiteral("Выделить всё"), [this] { SelectAll(); });
    Command(edit, QStringLiteral("Поиск..."), [this] {
        FindDialog->show();
        FindDialog->raise();
    });
    Command(edit, QStringLiteral("Выделить текущее слово"), [this] { SelectCurrentWord(); });

    QMenu* insert = window.menuBar()->addMenu(QStringLiteral("Вставка"));
    Command(insert, QStringLiteral("Вставить разрыв страницы"), [this] { InsertPageBreak(); });
    Command(insert, QStringLiteral("Удалить разрыв страницы"), [this] { RemovePageBreak(); });
    insert->addSeparator();
    Command(insert, QStringLiteral("Файл..."), [this] { InsertFile(); });
    Command(insert, QStringLiteral("Изображение..."), [this] { InsertPicture(); });
    Command(insert, QStringLiteral("Линия"), [this] { InsertLine(); });

    QMenu* table = window.menuBar()->addMenu(QStringLiteral("Таблица"));
    Command(table, QStringLiteral("Вставка..."), [this] { InsertTable(); });
    table->addSeparator();
    // The cell operations in the menu's order, each in its sub-menu, if any.
    using enum TCellOperation;
    const std::tuple<const char*, const char*, TCellOperation> operations[] = {
        {"", "Колонку выше", RowAbove},          {"", "Колонку ниже", RowBelow},
        {"", "Столбец влево", ColumnLeft},       {"", "Столбец вправо", ColumnRight},
        {"Удалить", "Строку", DeleteRows},       {"Удалить", "Столбец", DeleteColumns},
        {"", "Слить ячейки", Merge},             {"Разбить", "Колонки", UnmergeRows},
        {"Разбить", "Столбцы", UnmergeColumns},  {"Разбить", "Колонки и столбцы", UnmergeBoth},
        {"Разделить", "Вертикально", SplitVertically}, {"Разделить", "Горизонтально", SplitHorizontally},
    };
    std::map<QString, QMenu*> subMenus;
    for (const auto& [sub, text, operation] : operations) {
        QMenu* menu = table;
        if (*sub) {
            QMenu*& subMenu = subMenus[QString::fromUtf8(sub)];
            if (!subMenu) subMenu = table->addMenu(QString::fromUtf8(sub));
            menu = subMenu;
        }
        Command(menu, QString::fromUtf8(text), [this, operation] { OperateOnCells(operation); });
    }

    QMenu* list = window.menuBar()->addMenu(QStringLiteral("Список"));
    Command(list, QStringLiteral("Применить умолчание"), [this] { ApplyList(); });
    Command(list, QStringLiteral("Удалить список"), [this] { RemoveLists(); });
    menus_ = {edit, insert, table, list};
}

void TRichTextCommands::BuildBars(QMainWindow& window) {
    auto bar = [&](const QString& title, const QString& name) {
        QToolBar* toolBar = window.addToolBar(title);
        toolBar->setObjectName(name);
        bars_ << toolBar;
        return toolBar;
    };
    // Each button: its short label and its hint.
    auto button = [this](QToolBar* toolBar, const QString& label, const QString& hint, const std::function<void()>& command) {
        QAction* action = Command(nullptr, label, command);
        action->setToolTip(hint);
        toolBar->addAction(action);
        return action;
    };
    QToolBar* item = bar(QStringLiteral("Очистить содержание текущего пункта"), QStringLiteral("Panel6"));
    button(item, QStringLiteral("Очистить"), QStringLiteral("Очистить содержание текущего пункта"), [this] { ClearItem(); });
    button(item, QStringLiteral("Загрузить"), QStringLiteral("Загрузить в пункт документ"), [this] { Import(); });
    ExportItemAction =
        button(item, QStringLiteral("Выгрузить"), QStringLiteral("Сохранить документ из текущего пункта"), [this] { Export(); });

    QToolBar* format = bar(QStringLiteral("Отступ влево"), QStringLiteral("Panel7"));
    button(format, QStringLiteral("⇤"), QStringLiteral("Отступ влево"), [this] { Indent(-IndentStep); });
    button(format, QStringLiteral("⇥"), QStringLiteral("Отступ вправо"), [this] { Indent(IndentStep); });
    button(format, QStringLiteral("Шрифт"), QStringLiteral("Стиль текста"), [this] { ChooseFont(); });
    button(format, QStringLiteral("Фон"), QStringLiteral("Задний фон текста"), [this] { TextBackground(); });
    button(format, QStringLiteral("Фон ¶"), QStringLiteral("Текст параграфа"), [this] { ParagraphBackground(); });
    button(format, QStringLiteral("Цвет"), QStringLiteral("Цвет текста"), [this] { TextColour(); });

    // The formatting buttons and boxes take a row of their own.
    window.addToolBarBreak();
    QToolBar* look = bar(QStringLiteral("Слева"), QStringLiteral("Panel8"));
    auto* alignments = new QActionGroup(this);
    const QList<std::tuple<QString, QString, Qt::Alignment>> aligns = {
        {QStringLiteral("Сл"), QStringLiteral("Слева"), Qt::AlignLeft},
        {QStringLiteral("Цн"), QStringLiteral("Центр"), Qt::AlignHCenter},
        {QStringLiteral("Сп"), QStringLiteral("Справа"), Qt::AlignRight},
        {QStringLiteral("Шр"), QStringLiteral("По ширине"), Qt::AlignJustify}};
    for (const auto& [label, hint, alignment] : aligns) {
        QAction* action = button(look, label, hint, [this, alignment] { Align(alignment); });
        action->setCheckable(true);
        alignments->addAction(action);
        AlignActions << action;
    }
    auto toggle = [&](const QString& label, const QString& hint, void (TRichTextCommands::*command)(bool)) {
        auto* action = new QAction(label, this);
        action->setToolTip(hint);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, command](bool on) { (this->*command)(on); });
        editing_ << action;
        look->addAction(action);
        return action;
    };
    BoldAction = toggle(QStringLiteral("Ж"), QStringLiteral("Жирный"), &TRichTextCommands::Bold);
    ItalicAction = toggle(QStringLiteral("К"), QStringLiteral("Курсив"), &TRichTextCommands::Italic);
    UnderlineAction = toggle(QStringLiteral("Ч"), QStringLiteral("Подчёркивание"), &TRichTextCommands::Underline);

    QToolBar* fonts = bar(QStringLiteral("Стили"), QStringLiteral("PanelFonts"));
    cmbText = new QComboBox(fonts);
    cmbPara = new QComboBox(fonts);
    for (const TNamedTextStyle& style : NamedTextStyles()) cmbText->addItem(style.Name);
    for (const TNamedParagraphStyle& style : NamedParagraphStyles()) cmbPara->addItem(style.Name);
    cmbFont = new QFontComboBox(fonts);
    cmbFontSize = new TNumberBox(fonts);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) cmbFontSize->addItem(QString::number(size));
    for (QWidget* box : std::initializer_list<QWidget*>{cmbText, cmbPara, cmbFont, cmbFontSize}) fonts->addWidget(box);
    connect(cmbText, &QComboBox::activated, this, [this](int style) { TextStyleChosen(style); });
    connect(cmbPara, &QComboBox::activated, this, [this](int style) { ParagraphStyleChosen(style); });
    connect(cmbFont, &QComboBox::textActivated, this, [this](const QString& family) { FontChosen(family); });
    connect(cmbFontSize, &QComboBox::textActivated, this, [this](const QString& text) { SizeChosen(text); });
    connect(cmbFontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { SizeChosen(cmbFontSize->currentText()); });
}

void TRichTextCommands::BuildPopup() {
    // The pop-up's items run the window menu's commands and follow their enabled state.
    Popup = new QMenu(&editor_);
    const QList<std::pair<QAction*, QKeySequence>> items = {{CutAction, QKeySequence(Qt::CTRL | Qt::Key_X)},
                                                            {CopyAction, QKeySequence(Qt::CTRL | Qt::Key_C)},
                                                            {PasteAction, QKeySequence(Qt::CTRL | Qt::Key_V)},
                                                            {DeleteAction, QKeySequence(Qt::Key_Delete)},
                                                            {SelectAllAction, QKeySequence(Qt::CTRL | Qt::Key_A)}};
    const QStringList texts = {QStringLiteral("Вырезать"), QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                               QStringLiteral("Удалить"), QStringLiteral("Выделить всё")};
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* source = items[i].first;
        QAction* item = Popup->addAction(texts[i], source, &QAction::trigger);
        item->setShortcut(items[i].second);
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setEnabled(source->isEnabled());
        connect(source, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
    editor_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&editor_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Popup->popup(editor_.viewport()->mapToGlobal(at)); });
}

void TRichTextCommands::BodyLoaded(bool editable) {
    editable_ = editable;
    editor_.UndoNames().Clear();
    for (QMenu* menu : menus_) menu->setEnabled(editable);
    for (QAction* action : editing_) action->setEnabled(editable);
    UpdateExport();
    for (QWidget* box : std::initializer_list<QWidget*>{cmbText, cmbPara, cmbFont, cmbFontSize}) box->setEnabled(editable);
    UpdateUndo();
    UpdateSelection();
    ShowCaretFormat(editor_.currentCharFormat());
    ShowParagraph();
}

void TRichTextCommands::UpdateExport() {
    bool text = false;
    for (QTextBlock block = editor_.document()->begin(); block.isValid() && !text; block = block.next())
        text = !block.text().trimmed().isEmpty();
    ExportItemAction->setEnabled(editable_ && text);
}

void TRichTextCommands::Edit(const QString& name, const std::function<void()>& edit) {
    editor_.UndoNames().Name(name);
    QTextCursor cursor = editor_.textCursor();
    cursor.beginEditBlock();
    edit();
    cursor.endEditBlock();
    editor_.UndoNames().Name(QString());
}

void TRichTextCommands::Undo() { editor_.undo(); }

void TRichTextCommands::Redo() { editor_.redo(); }

void TRichTextCommands::Cut() { Edit(QStringLiteral("Вырезание"), [this] { editor_.cut(); }); }

void TRichTextCommands::Copy() { editor_.copy(); }

void TRichTextCommands::Paste() { Edit(QStringLiteral("Вставка"), [this] { editor_.paste(); }); }

void TRichTextCommands::PasteAs(TPasteFormat format, const QMimeData& data) {
    TLeftOut leftOut;
    Edit(QStringLiteral("Вставка"), [&] {
        switch (format) {
        case TPasteFormat::Rtf:
            for (const QString& type : RtfMimeTypes)
                if (data.hasFormat(type)) {
                    InsertRtf(editor_.textCursor(), data.data(type).toStdString(), leftOut);
                    return;
                }
            return;
        case TPasteFormat::Text:
        case TPasteFormat::UnicodeText:
            if (data.hasText()) editor_.textCursor().insertText(StorableText(data.text()));
            return;
        case TPasteFormat::Bitmap:
            if (HasPicture(data) && !InsertPastedPicture(editor_.textCursor(), data)) ++leftOut.Undecodable;
            return;
        }
    });
    editor_.ReportLeftOut(leftOut);
}

void TRichTextCommands::DeleteSelection() {
    Edit(QStringLiteral("Удаление"), [this] { editor_.textCursor().removeSelectedText(); });
}

void TRichTextCommands::SelectAll() {
    editor_.selectAll();
    editor_.setFocus();
    editor_.viewport()->update();
}

void TRichTextCommands::FindText(const QString& text, const TFindOptions& options) {
    QTextDocument::FindFlags flags;
    flags.setFlag(QTextDocument::FindCaseSensitively, options.MatchCase);
    flags.setFlag(QTextDocument::FindWholeWords, options.WholeWord);
    flags.setFlag(QTextDocument::FindBackward, !options.Down);
    if (!editor_.find(text, flags))
        ui_.ShowInformation(QStringLiteral("Поиск завершён"), QStringLiteral("Нет совпадений"));
}

void TRichTextCommands::SelectCurrentWord() {
    QTextCursor cursor = editor_.textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    editor_.setTextCursor(cursor);
}

void TRichTextCommands::InsertPageBreak() {
    Edit(QStringLiteral("Разрыв страницы"), [this] { dokrano::InsertPageBreak(editor_.textCursor()); });
}

void TRichTextCommands::RemovePageBreak() {
    Edit(QStringLiteral("Разрыв страницы"), [this] { dokrano::RemovePageBreak(editor_.textCursor()); });
}

void TRichTextCommands::InsertFile() {
    const std::optional<IDkUi::TChosenFile> chosen = ui_.ChooseTypedFile(false, QStringLiteral("Вставка файла"), InsertFileTypes);
    if (!chosen) return;
    const std::optional<QByteArray> bytes = ReadChosenFile(ui_, chosen->Path, QStringLiteral("Ошибка чтения файла"));
    if (!bytes) return;
    uint32_t problems = 0;
    TLeftOut leftOut;
    Edit(QStringLiteral("Вставка файла"), [&] {
        if (chosen->Type == 1) problems = InsertRtf(editor_.textCursor(), bytes->toStdString(), leftOut);
        else editor_.textCursor().insertText(DecodeText(*bytes, TextFileEncoding(chosen->Type)));
    });
    if (problems & rpStructure) ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения файла"));
    else ReportFileLeftOut(problems, leftOut);
}

void TRichTextCommands::InsertPicture() {
    const std::optional<IDkUi::TChosenFile> chosen = ui_.ChooseTypedFile(false, QStringLiteral("Вставка картинки"), PictureTypes);
    if (!chosen) return;
    const QString cannot = QStringLiteral("Не могу прочитать картинку из файла");
    const std::optional<QByteArray> bytes = ReadChosenFile(ui_, chosen->Path, cannot);
    if (!bytes) return;
    bool inserted = false;
    Edit(QStringLiteral("Вставка картинки"), [&] { inserted = dokrano::InsertPicture(editor_.textCursor(), *bytes); });
    if (!inserted) ui_.ShowError(QStringLiteral("Ошибка"), cannot + QStringLiteral(" ") + chosen->Path);
}

void TRichTextCommands::InsertLine() {
    Edit(QStringLiteral("Линия"), [this] { dokrano::InsertLine(editor_.textCursor()); });
}

void TRichTextCommands::ApplyList() {
    Edit(QStringLiteral("Список"), [this] { ApplyDefaultList(editor_.textCursor()); });
}

void TRichTextCommands::RemoveLists() {
    Edit(QStringLiteral("Удаление списка"), [this] { dokrano::RemoveLists(editor_.textCursor()); });
}

void TRichTextCommands::ReportTooManyCells() { ui_.ShowError(QStringLiteral("Ошибка"), TooManyCells); }

void TRichTextCommands::InsertTable() {
    const std::optional<std::pair<int, int>> size = ui_.AskTableSize();
    if (!size) return;
    if (qint64(size->first) * size->second > MaxTableCells) {
        ReportTooManyCells();
        return;
    }
    QTextTable* table = nullptr;
    Edit(QStringLiteral("Вставка таблицы"), [&] { table = dokrano::InsertTable(editor_.textCursor(), size->first, size->second); });
    if (table) editor_.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
}

void TRichTextCommands::OperateOnCells(TCellOperation operation) {
    if (editor_.isReadOnly() || !editor_.textCursor().currentTable()) return;
    int parts = 2;
    if (operation == TCellOperation::SplitVertically || operation == TCellOperation::SplitHorizontally) {
        const bool vertically = operation == TCellOperation::SplitVertically;
        const std::optional<QString> text =
            ui_.InputValue(vertically ? QStringLiteral("Разделить вертикально") : QStringLiteral("Разделить горизонтально"),
                           vertically ? QStringLiteral("Столбцов (в текущей ячейке):") : QStringLiteral("Строк (в текущей ячейке):"),
                           QStringLiteral("2"));
        bool ok = false;
        parts = text ? text->trimmed().toInt(&ok) : 0;
        if (!ok || parts < 2) return;
    }
    // The caret keeps its place.
    const int position = editor_.textCursor().position();
    TCellResult result = TCellResult::Done;
    Edit(QStringLiteral("Таблица"), [&] { result = dokrano::OperateOnCells(editor_.textCursor(), operation, parts); });
    if (result == TCellResult::TooManyCells) ReportTooManyCells();
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(std::min(position, editor_.document()->characterCount() - 1));
    editor_.setTextCursor(cursor);
}

void TRichTextCommands::ClearItem() {
    Edit(QStringLiteral("Очистка"), [this] {
        QTextCursor cursor = editor_.textCursor();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
    });
}

void TRichTextCommands::Import() {
    const std::optional<IDkUi::TChosenFile> chosen = ui_.ChooseTypedFile(false, QStringLiteral("Загрузка"), ImportTypes);
    if (!chosen) return;
    const std::optional<QByteArray> read = ReadChosenFile(ui_, chosen->Path, QStringLiteral("Ошибка загрузки"));
    if (!read) return;
    const QByteArray& bytes = *read;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QTextCharFormat chars = editor_.currentCharFormat();
    const QTextBlockFormat paragraph = editor_.textCursor().blockFormat();
    QString problem;
    uint32_t problems = 0;
    TLeftOut leftOut;
    if (chosen->Type == 1) {
        // A broken file leaves the body as it was.
        QTextDocument trial;
        problems = ReadRtfDocument(bytes.toStdString(), trial, TBrokenPictures::LeftOut);
        if (problems & rpStructure) problem = QStringLiteral("Ошибка загрузки") + LoadProblemText(problems);
        else ReadBroughtRtf(bytes.toStdString(), *editor_.document(), leftOut);
    } else {
        editor_.clear();
        QTextCursor cursor = editor_.textCursor();
        cursor.setBlockFormat(paragraph);
        cursor.setCharFormat(chars);
        cursor.insertText(DecodeText(bytes, TextFileEncoding(chosen->Type)), chars);
    }
    QApplication::restoreOverrideCursor();
    if (!problem.isEmpty()) {
        ui_.ShowError(QStringLiteral("Ошибка"), problem);
        return;
    }
    editor_.UndoNames().Clear();
    ShowCaretFormat(editor_.currentCharFormat());
    ShowParagraph();
    emit Imported();
    ReportFileLeftOut(problems, leftOut);
}

void TRichTextCommands::ReportFileLeftOut(uint32_t problems, TLeftOut leftOut) {
    if (const QString notice = PartlyReadNotice(problems); !notice.isEmpty()) ui_.ShowExclamation(QStringLiteral("Предупреждение"), notice);
    // The box has told what the file left out.
    leftOut.PartlyRead = 0;
    editor_.ReportLeftOut(leftOut);
}

void TRichTextCommands::Export() {
    const QString caption = QStringLiteral("Сохранение");
    const QString source = documentFile_();
    int type = 1;
    const std::optional<QString> file = ChooseFileToWrite(
        ui_, caption,
        [&](const QString&) -> std::optional<QString> {
            const std::optional<IDkUi::TChosenFile> chosen = ui_.ChooseTypedFile(true, caption, ExportTypes);
            if (!chosen) return std::nullopt;
            type = chosen->Type;
            return chosen->Path;
        },
        [&](const QString& file) { return SourceRefusal(source, file); });
    if (!file) return;
    static const TExportKind kinds[] = {TExportKind::Rtf, TExportKind::Text, TExportKind::UnicodeText, TExportKind::HtmlCss,
                                        TExportKind::HtmlInline};
    WriteFromDocument(ui_, source, *file,
                      [&] { ExportDocument(*editor_.document(), kinds[std::clamp(type, 1, 5) - 1], file->toStdString()); });
}

void TRichTextCommands::Align(Qt::Alignment alignment) {
    QTextBlockFormat change;
    change.setAlignment(alignment);
    Edit(QStringLiteral("Формат параграфа"), [&] { MergeParagraphs(editor_.textCursor(), change); });
}

void TRichTextCommands::Indent(int step) {
    Edit(QStringLiteral("Формат параграфа"), [&] { ShiftIndent(editor_.textCursor(), step); });
}

std::optional<QColor> TRichTextCommands::AskBackground(const QString& caption, const QString& question, const QColor& current) {
    switch (ui_.Question(caption, question)) {
    case IDkUi::TAnswer::Yes: return QColor();
    case IDkUi::TAnswer::No: return ui_.ChooseColour(current.isValid() && current.alpha() ? current : QColor(Qt::white));
    default: return std::nullopt;
    }
}

void TRichTextCommands::ParagraphBackground() {
    const QTextBlockFormat format = editor_.textCursor().blockFormat();
    const std::optional<QColor> colour =
        AskBackground(QStringLiteral("Текст фона"),
                      QStringLiteral("Сделать текст параграфа прозрачным?\r(YES - Сделать; NO - Выбрать свой цвет)"),
                      format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : QColor());
    if (!colour) return;
    Edit(QStringLiteral("Формат параграфа"), [&] {
        if (!colour->isValid()) {
            ClearParagraphProperty(editor_.textCursor(), QTextFormat::BackgroundBrush);
            return;
        }
        QTextBlockFormat change;
        change.setBackground(*colour);
        MergeParagraphs(editor_.textCursor(), change);
    });
}

void TRichTextCommands::MergeText(const QTextCharFormat& change) {
    Edit(QStringLiteral("Формат текста"), [&] { MergeSelectedText(editor_, change); });
}

void TRichTextCommands::Bold(bool on) {
    QTextCharFormat change;
    change.setFontWeight(on ? QFont::Bold : QFont::Normal);
    MergeText(change);
}

void TRichTextCommands::Italic(bool on) {
    QTextCharFormat change;
    change.setFontItalic(on);
    MergeText(change);
}

void TRichTextCommands::Underline(bool on) {
    QTextCharFormat change;
    change.setFontUnderline(on);
    MergeText(change);
}

void TRichTextCommands::FontChosen(const QString& family) {
    if (updating_ || family.isEmpty()) return;
    QTextCharFormat change;
    change.setFontFamilies({family});
    MergeText(change);
    if (editor_.window()->isVisible()) editor_.setFocus();
}

void TRichTextCommands::SizeChosen(const QString& text) {
    if (updating_ || text.isEmpty() || !editor_.isEnabled()) return;
    QTextCharFormat change;
    change.setFontPointSize(SizeOfText(text));
    // Leaving the box, or Enter after a choice, applies it again: a step only when it changes
    // some part of the selection.
    if (TextHas(editor_, change)) return;
    MergeText(change);
    if (editor_.window()->isVisible()) editor_.setFocus();
}

void TRichTextCommands::ChooseFont() {
    const QFont current = editor_.currentCharFormat().font();
    const std::optional<QFont> font = ui_.ChooseFont(current);
    if (!font || *font == current) return;
    // Only the properties changed in the dialog: a selection of several fonts keeps the rest.
    QTextCharFormat change;
    change.setFont(*font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    MergeText(change);
}

void TRichTextCommands::TextColour() {
    const std::optional<QColor> colour = ui_.ChooseColour(editor_.currentCharFormat().foreground().color());
    if (!colour) return;
    QTextCharFormat change;
    change.setForeground(*colour);
    MergeText(change);
}

void TRichTextCommands::TextBackground() {
    const QTextCharFormat format = editor_.currentCharFormat();
    const std::optional<QColor> colour =
        AskBackground(QStringLiteral("Задний фон текста"),
                      QStringLiteral("Сделать выделенный текст прозрачным?\r(YES - Сделать; NO - Выбрать свой цвет)"),
                      format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : QColor());
    if (!colour) return;
    if (!colour->isValid()) {
        Edit(QStringLiteral("Формат текста"), [&] { ClearTextProperty(editor_, QTextFormat::BackgroundBrush); });
        return;
    }
    QTextCharFormat change;
    change.setBackground(*colour);
    MergeText(change);
}

void TRichTextCommands::TextStyleChosen(int style) {
    if (updating_ || style < 0) return;
    Edit(QStringLiteral("Стиль текста"), [&] { ApplyTextStyle(editor_, style); });
}

void TRichTextCommands::ParagraphStyleChosen(int style) {
    if (updating_ || style < 0) return;
    Edit(QStringLiteral("Стиль параграфа"), [&] { ApplyParagraphStyle(editor_.textCursor(), style); });
}

void TRichTextCommands::ShowCaretFormat(const QTextCharFormat& format) {
    // Showing the caret's format applies nothing.
    updating_ = true;
    // What the text leaves open it shows in the document's default font.
    QTextCharFormat shown;
    shown.setFont(editor_.document()->defaultFont());
    shown.merge(format);
    cmbFont->setCurrentFont(QFont(shown.fontFamilies().toStringList().value(0)));
    cmbFontSize->setEditText(QString::number(shown.fontPointSize()));
    BoldAction->setChecked(shown.fontWeight() >= QFont::Bold);
    ItalicAction->setChecked(shown.fontItalic());
    UnderlineAction->setChecked(shown.fontUnderline());
    cmbText->setCurrentIndex(TextStyleOf(shown));
    updating_ = false;
}

void TRichTextCommands::ShowParagraph() {
    const QTextBlockFormat format = editor_.textCursor().blockFormat();
    updating_ = true;
    cmbPara->setCurrentIndex(ParagraphStyleOf(format));
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    const int button = alignment & Qt::AlignHCenter ? 1 : alignment & Qt::AlignRight ? 2 : alignment & Qt::AlignJustify ? 3 : 0;
    AlignActions[button]->setChecked(true);
    updating_ = false;
}

void TRichTextCommands::UpdateUndo() {
    UndoAction->setText(QStringLiteral("Назад ") + editor_.UndoNames().UndoName());
    RedoAction->setText(QStringLiteral("Вперёд ") + editor_.UndoNames().RedoName());
    const bool editable = editor_.isEnabled();
    UndoAction->setEnabled(editable && editor_.document()->isUndoAvailable());
    RedoAction->setEnabled(editable && editor_.document()->isRedoAvailable());
}

void TRichTextCommands::UpdateSelection() {
    const bool selected = editor_.isEnabled() && editor_.textCursor().hasSelection();
    for (QAction* action : {CutAction, CopyAction, DeleteAction}) action->setEnabled(selected);
}

} // namespace zk::dokrano
