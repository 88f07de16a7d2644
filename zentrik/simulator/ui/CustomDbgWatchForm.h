#pragma once
#include "DbgScrolledForm.h"
#include "zentrik/simulator/DbgWatch.h"

#include <QDialog>

#include <array>

class QDialogButtonBox;
class QListWidget;
class QSpinBox;

namespace zk {

// "Select the watches:": the symbols to watch, several at a time; Ok needs a selection.
class TAddDbgWatchForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAddDbgWatchForm(QWidget* parent);
    // The chosen symbols' indices; empty after Cancel.
    std::vector<int> Execute(const std::vector<TDbgWatchSymbol>& symbols);

    QListWidget* List;
    QDialogButtonBox* Buttons;
};

// "Watch": the bytes of an element and the number of elements.
class TDbgWatchEditForm final : public QDialog {
    Q_OBJECT
public:
    explicit TDbgWatchEditForm(QWidget* parent);
    // True after Ok, with the watch's size and count changed within the memory.
    bool Execute(const TDbgWatchList& list, TDbgWatchItem& watch);

    QSpinBox* BytesEdit;
    QSpinBox* CountEdit;
};

// Named items of the program's memory with their values, one or more rows each.
class TCustomDbgWatchForm : public TDbgScrolledForm {
    Q_OBJECT
public:
    TCustomDbgWatchForm(TDbgFormContext& context, const QString& caption, TDbgMenuGroup group);

    TDbgWatchList List;
    TAddDbgWatchForm* AddDialog;
    TDbgWatchEditForm* EditDialog;
    QAction* AddWatchesItem;
    QAction* ShowAllWatchesItem;
    QAction* SelectAllItem;
    QAction* UnselectAllItem;
    QAction* DeleteSelectedWatchesItem;
    QAction* ShowAddressItem;
    std::array<QAction*, 4> AddressCodeItems{};
    std::array<QAction*, 5> DataCodeItems{};

    void ClearSymbols();
    void AddWatches();
    void ShowAllWatches();
    virtual void MarkLastWritten() {}

    // The window's memory and symbols, then every watch bound to its symbol by name.
    void BindView() override;
    void ResetView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void MouseLeaveClient() override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    virtual void BindMemory() = 0;
    void Paint(ICanvas& canvas) const override;
    void SetFirstRow(int32_t row) override { List.FirstRow = row; }
    int32_t ScrollMax() const override;
    int VisibleRows() const override;
    bool PaintBoxEvent(QEvent* event) override;
    void BeforePopup() override;

private:
    void Hover(const QPoint& at);
    void EditElement();
    void EditWatch();
};

class TDbgSRAMWatchForm final : public TCustomDbgWatchForm {
    Q_OBJECT
public:
    explicit TDbgSRAMWatchForm(TDbgFormContext& context);
    void MarkLastWritten() override;

protected:
    void BindMemory() override;
};

class TDbgEEPROMWatchForm final : public TCustomDbgWatchForm {
    Q_OBJECT
public:
    explicit TDbgEEPROMWatchForm(TDbgFormContext& context);
    void MarkLastWritten() override;

protected:
    void BindMemory() override;
};

class TDbgPgmWatchForm final : public TCustomDbgWatchForm {
    Q_OBJECT
public:
    explicit TDbgPgmWatchForm(TDbgFormContext& context);

protected:
    void BindMemory() override;
};

} // namespace zk
