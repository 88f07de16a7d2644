#pragma once
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgModel.h"

#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>
#include <string>

class QAction;
class QCheckBox;
class QMenu;
class QScreen;
class QMargins;

namespace zk {

struct TPlacement;
class TCustomComponents;
class TDbgCPU;
class TListLabel;
struct TValueList;
class TDebug;
class TWComponents;
class TValueDialogs;

// The items of the debug View menu that group the windows' own items, in menu order.
enum class TDbgMenuGroup { IORegisters, EEPROM, SRAM, Program, Timers, Interrupts };

// What every debug window shares: the main window it floats over, the debug View menu
// with its six group items, the value dialogs and the simulation controller.
struct TDbgFormContext {
    QWidget* MainWindow = nullptr;
    QMenu* ViewMenu = nullptr;
    std::array<QMenu*, 6> Groups{};
    TValueDialogs* Dialogs = nullptr;
    TDebug* Debug = nullptr;

    QMenu* Group(TDbgMenuGroup group) const { return Groups[static_cast<size_t>(group)]; }
    // On-chip debugging: the SRAM and EEPROM maps stay closed.
    std::function<bool()> OnChip;
};

// The base of every debug window: a tool window over the main window with the row
// metrics of its font, a section in the project's desktop file, a menu item that shows
// it, and the memory of whether it was open when the last simulation ended.
class TCustomDbgForm : public QWidget, public TDbgView {
    Q_OBJECT
public:
    TCustomDbgForm(TDbgFormContext& context, const QString& caption);

    int RowHeight;
    int HalfRow;
    int QuarterRow;
    int LineHeight;
    int CharWidth;
    bool Showed = false;
    bool PeripheralPresent = false;
    bool Resizable = false;
    bool MouseInside = false;
    std::string Section;
    QAction* MenuItem;
    // Called after the user changed a simulated value.
    std::function<void()> OnValueChange;

    void SetShowed(bool showed) { Showed = showed; }
    // A peripheral window at its bind: without the peripheral on the chip it hides, its
    // menu item with it, and forgets that it was open.
    void SetPeripheralPresent(bool present);
    // Value scaled from the 120 dpi the windows were laid out at, never below a check box.
    int ScaleByPPI(int value) const;

    // The row metrics and the window font ("Courier New", 9 points) as the canvas draws it.
    TCustomScreen PaintScreen() const;

    virtual void MouseEnterClient() {}
    virtual void MouseLeaveClient() {}

    // TDbgView
    void RestoreShowed() override;
    void Close() override;
    // Erases the section, then Left and Top (the client's place, once it has one), Width and
    // Height (resizable windows only), Showed and WindowMinimized.
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

    // A window about to show is placed onto its screen; the first time, beside the main window.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Moves the window back onto its screen when shown; the processor window only keeps its
    // title bar there.
    virtual bool KeepsOnScreen() const { return true; }
    // Checkable items of Menu, one of them checked at a time; Apply gets the item's number.
    std::vector<QAction*> AddRadioItems(QMenu* menu, std::initializer_list<const char*> captions,
                                        std::function<void(int)> apply);
    // A check box over one I/O bit of the chip (the bit index comes from the descriptor
    // bound last): UpdateBitBoxes shows the bits without writing any, a click writes its
    // bit and refreshes, BindBitBoxes hides the boxes of bits the chip lacks.
    QCheckBox* AddBitBox(QWidget* parent, const QString& caption, std::function<int32_t()> bit);
    void BindBitBoxes();
    void UpdateBitBoxes();
    // A list label takes a chooser list: its texts, the hints as comments.
    static void FillList(TListLabel& label, const TValueList& list);
    // On-chip debugging (the controller's mode 2).
    bool OnChip() const { return context_.OnChip && context_.OnChip(); }
    // The simulated CPU and chip model.
    TDbgCPU& CPU() const;
    TWComponents& Chip() const;
    // The peripheral descriptors of the chip being simulated.
    const TCustomComponents& Descriptors() const;
    // The simulation takes the user's edit.
    void Refresh();
    void ValueChanged() {
        if (OnValueChange) OnValueChange();
    }

    TDbgFormContext& context_;

private:
    struct TBitBox {
        QCheckBox* Box;
        std::function<int32_t()> Bit;
    };
    void KeepOnScreen();
    void PlaceBesideMainWindow();
    const QScreen* ScreenOfWindow() const;
    QMargins FrameMargins() const;
    QRect FrameGeometry() const;
    void SetFrameGeometry(const TPlacement& frame);
    // The window has a place: stored, given, or found the first time it showed.
    bool Placed() const;
    // Pixels of a window's width and height that stay on the screen whatever was stored.
    int Reach() const;

    bool placed_ = false;

    std::vector<TBitBox> bitBoxes_;
};

} // namespace zk
