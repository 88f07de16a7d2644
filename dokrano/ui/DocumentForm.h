#pragma once
#include "DkUi.h"
#include "FindDialog.h"
#include "dokrano/DocumentItem.h"

#include <QMainWindow>
#include <QTreeWidget>

#include <functional>

class QAction;
class QTextEdit;
class QToolBar;

namespace zk::dokrano {

class TForm1;
class TRichTextCommands;

// What a document window asks of the main window.
class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    // The text of the status bar's last panel.
    virtual void ShowStatus(const QString& text) = 0;
    // The save button follows the active document's changed state.
    virtual void SetSaveButton(bool enabled) = 0;
    virtual void SetSaveCommands(bool enabled) = 0;
    // A close was refused: a program exit in progress stops.
    virtual void StopClosing() = 0;
    // The window's commands or panels changed.
    virtual void CommandsChanged() = 0;
    // Where the save dialog of a new document starts.
    virtual QString DocumentsFolder() const = 0;
    // Whether a window other than form holds the file.
    virtual bool OpenElsewhere(const QString& file, const TForm1& form) const = 0;
};

// One item of the tree: its stored record (sub-items live in the tree widget).
class TDkItem final : public QTreeWidgetItem {
public:
    explicit TDkItem(TDocumentItem record);
    TDocumentItem Record;
};

// The item tree: drops are decided by the window, never moved by Qt itself.
class TItemTree final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TItemTree(QWidget* parent);

signals:
    void DropRequested(QTreeWidgetItem* target, QTreeWidgetItem* dragged);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The document window: the item tree on the left, the body of the item being edited on the
// right. The editor holds the body of exactly one item (EditingItem) or none; every switch
// stores a changed body first, and only a changed body is written anew.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    // A new, empty document called Name.
    TForm1(IDkUi& ui, IDocumentHost& host, const QString& name, QWidget* parent = nullptr);
    // A document read from Path.
    TForm1(IDkUi& ui, IDocumentHost& host, const QString& path, TDocumentTree tree, QWidget* parent = nullptr);
    ~TForm1() override;

    // The file of the document; empty until a new document is saved.
    QString FilePath() const { return path_; }
    bool Modified() const { return modified_; }
    TItemTree& Tree() { return *tree_; }
    QTextEdit& Editor() { return *editor_; }
    TDkItem* EditingItem() const { return editing_; }
    // The document as it would be saved (the body being edited stored first).
    TDocumentTree Document();
    // Every item in absolute (depth-first) order.
    QList<TDkItem*> AllItems() const;

    // Commands (menus, buttons and the tree's pop-up menu).
    void AddItem();
    void AddSubItem();
    void DeleteItem();
    void NextItem();
    void PreviousItem();
    void RefreshItem();
    void ShowFindDialog();
    void FindTitle(const QString& text, bool matchCase);
    // Moves Dragged with its sub-items to be Target's last child; false when the rule refuses.
    bool DropItem(QTreeWidgetItem* target, QTreeWidgetItem* dragged);
    // Both report a failure in a box and give false; the document stays changed.
    bool Save();
    bool SaveAs();
    // Enables the commands by the selection; runs after every change.
    void UpdateCommands();
    // The window became the active one.
    void Activated();
    bool PanelsHidden() const;
    void ShowPanels();

    QAction* NewItemAction;
    QAction* NewSubItemAction;
    QAction* DeleteItemAction;
    QAction* PreviousAction;
    QAction* NextAction;
    QAction* RefreshAction;
    QAction* FindAction;
    QToolBar* PositionBar;
    TFindDialog* FindDialog2;
    // The body editor's menus, buttons and boxes.
    TRichTextCommands* RichText;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TForm1(IDkUi& ui, IDocumentHost& host, QWidget* parent);
    void BuildCommands();
    void BuildRichTextCommands();
    // Runs a command; an exception becomes an error box.
    void Guard(const std::function<void()>& command);
    void SetModified(bool modified);
    void SetPath(const QString& path);
    // Stores the editor's body into the item being edited when it changed.
    void StoreBody();
    // Makes Item the one being edited (storing the previous body first) and shows its body;
    // without Item the one being edited stays.
    void SwitchTo(QTreeWidgetItem* item);
    void LoadBody();
    // Selects the item Step places away in absolute order, the first when none is selected.
    void StepItem(int step);
    void ShowItemStatus();
    // The rendered title follows the outline number and title; unchanged text keeps its bytes.
    void RefreshTitle(TDkItem& item);
    TItemPath PathOf(const QTreeWidgetItem* item) const;
    bool Holds(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item) const;
    std::optional<std::string> AskTitle(const QString& caption);
    // Says why Title cannot be an item's title.
    void RefuseTitle(const QString& title);
    // A title edited in place or a check clicked.
    void ItemChanged(QTreeWidgetItem* item);
    void CheckClicked(TDkItem& item);
    void TitleEdited(QTreeWidgetItem* item);
    bool WriteTo(const QString& path);
    // The file to save to, chosen in the dialog; nothing when cancelled or refused.
    std::optional<QString> ChooseFile();

    IDkUi& ui_;
    IDocumentHost& host_;
    TItemTree* tree_;
    QTextEdit* editor_;
    QList<QToolBar*> bars_;
    TDkItem* editing_ = nullptr;
    QString path_;
    QString name_;
    bool modified_ = false;
    bool loading_ = false;
};


// Title bytes in Windows-1251, cut to 255; nothing when a character is not in the code page.
std::optional<std::string> TitleBytes(const QString& title);

} // namespace zk::dokrano
