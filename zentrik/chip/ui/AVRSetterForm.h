#pragma once
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/workspace/EditorHost.h"
#include "zentrik/workspace/XStr.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

namespace zk {

class IUi;
class TActiveLabel;
class TAVRSetterForm;
struct TSetterControl;

// "Control Registers Setter": the setter pages of the AVR chips as tabs. The window shows
// what the pages' model says (controls, enabled states, the lines of the preview) and hands
// every click on to it; OK stores the page shown and its record in the edited object.
class TAVRSetterDialog final : public QDialog, public ISetterDialog {
    Q_OBJECT
public:
    // ShowCPUOptions opens the project options on their CPU sheet.
    TAVRSetterDialog(TAVRSetterForm& model, IUi& ui, std::function<void()> showCPUOptions, QWidget* parent = nullptr);
    ~TAVRSetterDialog() override;

    bool NewSetter(uint16_t& page, std::vector<uint8_t>& data) override { return Execute(page, data); }
    bool IsPageAvailable(uint16_t page) override;
    bool EditSetter(uint16_t& page, std::vector<uint8_t>& data) override { return Execute(page, data); }
    std::string Caption(uint16_t page) override;
    std::string SummaryText(TPObj& object) override;

    QTabWidget& Pages() { return *pages_; }
    QLabel& Preview() { return *preview_; }
    QPushButton& OkButton() { return *ok_; }
    QPushButton& CancelButton() { return *cancel_; }
    TValueDialogs& Dialogs() { return dialogs_; }
    // A control of the page shown, by its name; nullptr when the page has none of that name.
    QWidget* Control(const std::string& name) const;
    TActiveLabel* ValueLabel(const std::string& name) const;

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    struct TItem;
    struct TContent;

    // Shows the dialog on a setter's page and data; on OK they hold what was stored.
    bool Execute(uint16_t& page, std::vector<uint8_t>& data);
    void SyncTabs();
    // Puts the controls of the active page on its tab; Load also refills the typed fields.
    void ShowActivePage(bool load);
    void Refresh(bool load = false);
    void TabChosen(int index);
    TContent& ContentFor(int page);
    std::unique_ptr<TContent> Build(int page, const std::vector<TSetterControl>& controls);
    void MakeItem(TContent& content, const TSetterControl& control, QWidget* owner);
    void Changed(const TSetterControl& control, int64_t value);
    void SPValueTyped();
    // Runs a handler of a Qt event: the model's errors end there.
    void Guard(const std::function<void()>& handler);
    TItem* Find(const std::string& name) const;

    TAVRSetterForm& model_;
    IUi& ui_;
    std::function<void()> showCPUOptions_;
    TXStr scanner_;
    TValueDialogs dialogs_;
    QTabWidget* pages_;
    QLabel* preview_;
    QPushButton* ok_;
    QPushButton* cancel_;
    // The controls of each layout (the timers share one, the USARTs another), moved onto the
    // tab shown.
    std::map<std::string, std::unique_ptr<TContent>> contents_;
    TContent* shown_ = nullptr;
    bool updating_ = false;
};

} // namespace zk
