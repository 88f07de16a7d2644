#pragma once
#include "BodyEditor.h"
#include "DkUi.h"

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QMainWindow;
class QMenu;
class QMimeData;
class QToolBar;

namespace zk::dokrano {

class TFindDialog;
struct TFindOptions;

// The body editor's commands: the window's menus "Редактирование", "Вставка", "Таблица" and
// "Список", the editor's pop-up menu, the formatting buttons and the style, font and size boxes.
class TRichTextCommands final : public QObject {
    Q_OBJECT
public:
    enum class TPasteFormat { Rtf, Text, UnicodeText, Bitmap };

    // DocumentFile: the file of the window's document, empty until it is saved.
    TRichTextCommands(QMainWindow& window, TBodyEditor& editor, IDkUi& ui, std::function<QString()> documentFile);
    const QList<QToolBar*>& Bars() const { return bars_; }
    // A body was loaded (or none, when Editable is false).
    void BodyLoaded(bool editable);

    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void PasteAs(TPasteFormat format, const QMimeData& data);
    void DeleteSelection();
    void SelectAll();
    // Searches from the caret: the next match below it, or above it when Options say up.
    void FindText(const QString& text, const TFindOptions& options);
    void SelectCurrentWord();
    void InsertPageBreak();
    void RemovePageBreak();
    void InsertFile();
    void InsertPicture();
    void InsertLine();
    void ApplyList();
    void RemoveLists();
    void InsertTable();
    void OperateOnCells(TCellOperation operation);
    void ClearItem();
    void Import();
    void Export();
    void Align(Qt::Alignment alignment);
    void Indent(int step);
    void ParagraphBackground();
    void Bold(bool on);
    void Italic(bool on);
    void Underline(bool on);
    void FontChosen(const QString& family);
    void SizeChosen(const QString& text);
    void ChooseFont();
    void TextColour();
    void TextBackground();
    void TextStyleChosen(int style);
    void ParagraphStyleChosen(int style);

    QAction* UndoAction;
    QAction* RedoAction;
    QAction* CutAction;
    QAction* CopyAction;
    QAction* PasteAction;
    QAction* DeleteAction;
    QAction* SelectAllAction;
    QAction* BoldAction;
    QAction* ItalicAction;
    QAction* UnderlineAction;
    // "Выгрузить": only a body with more than blanks is written.
    QAction* ExportItemAction;
    QList<QAction*> AlignActions; // left, centre, right, justify
    QMenu* Popup;
    QComboBox* cmbText;
    QComboBox* cmbPara;
    QFontComboBox* cmbFont;
    QComboBox* cmbFontSize;
    TFindDialog* FindDialog;

signals:
    // A file was loaded into the item: the body is to be stored.
    void Imported();

private:
    // A command, added to Menu when one is given.
    QAction* Command(QMenu* menu, const QString& text, const std::function<void()>& command);
    void BuildMenus(QMainWindow& window);
    void BuildBars(QMainWindow& window);
    void BuildPopup();
    // Runs an edit as one undo step called Name.
    void Edit(const QString& name, const std::function<void()>& edit);
    void MergeText(const QTextCharFormat& change);
    std::optional<QColor> AskBackground(const QString& caption, const QString& question, const QColor& current);
    void ShowCaretFormat(const QTextCharFormat& format);
    void ShowParagraph();
    void UpdateUndo();
    void UpdateSelection();
    void UpdateExport();
    void ReportTooManyCells();
    // Tells what a file a command read left out: what Problems say of its RTF in a box, the
    // pictures in the status bar.
    void ReportFileLeftOut(uint32_t problems, TLeftOut leftOut);

    TBodyEditor& editor_;
    IDkUi& ui_;
    std::function<QString()> documentFile_;
    QList<QMenu*> menus_;
    QList<QToolBar*> bars_;
    QList<QAction*> editing_; // the commands that change the body
    bool updating_ = false;
    bool editable_ = false;
};

// The type lists of the file dialogs.
inline const QString ImportTypes = QStringLiteral(
    "RTF файлы (*.rtf)|*.rtf|Текстовые файлы - автоопределение (*.txt)|*.txt|Текстовые файлы (ANSI)(*.txt)|*.txt|"
    "Текстовые файлы (Unicode)(*.txt)|*.txt");
inline const QString ExportTypes = QStringLiteral(
    "RTF файлы (*.rtf)|*.rtf|Текстовые файлы (*.txt)|*.txt|Текст в формате Unicode (*.txt)|*.txt|"
    "HTML - с поддержкой CSS (*.htm;*.html)|*.htm;*.html|HTML - единичные (*.htm;*.html)|*.htm;*.html");
inline const QString InsertFileTypes = QStringLiteral(
    "RTF файл(*.rtf)|*.rtf|Текстовый файл - автоопределение (*.txt)|*.txt|Текстовый файл (ANSI)(*.txt)|*.txt|"
    "Текст в формате Unicode (*.txt)|*.txt|OEM Text Files (*.txt)|*.txt");
inline const QString PictureTypes =
    QStringLiteral("Графика(*.bmp;*.wmf;*.emf;*.ico)|*.bmp;*.wmf;*.emf;*.ico|All(*.*)|*.*");

} // namespace zk::dokrano
