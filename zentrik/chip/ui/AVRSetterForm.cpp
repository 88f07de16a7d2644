#include "AVRSetterForm.h"

#include "CPUOptionsLabel.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/LabelStyle.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Ui.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zk {

namespace {

// A frame of a page: a group box with a caption of its own, a group box whose caption and
// visibility the model gives (a control of the frame's name), or without either a plain
// block. Its members stand one under the other, "|" starts the next column; the frames
// inside it follow its members, at Row and Column of its grid.
struct TFrame {
    std::string Name;
    std::string Caption;
    std::string Parent;   // empty: the page
    int Row = 0;
    int Column = 0;
    std::vector<std::string> Members;
};

// Prefix + N + Suffix for N from First to Last.
std::vector<std::string> Numbered(const std::string& prefix, const std::string& suffix, int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) names.push_back(prefix + std::to_string(n) + suffix);
    return names;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The pages that share their controls share a layout.
std::string LayoutKey(int page) {
    switch (page) {
    case SetterPage::Timer0:
    case SetterPage::Timer1:
    case SetterPage::Timer2:
    case SetterPage::Timer3: return "Timer";
    case SetterPage::USART0:
    case SetterPage::USART1: return "USART";
    default: return std::to_string(page);
    }
}

// Where each page puts its controls; a control no frame names goes to the first frame.
std::vector<TFrame> Layout(int page) {
    switch (page) {
    case SetterPage::SP: return {{"SPGroupBox", "Stack Pointer", "", 0, 0, {"SP0CheckBox", "SPValueLabel", "SPValueEdit"}}};
    case SetterPage::Timer0:
    case SetterPage::Timer1:
    case SetterPage::Timer2:
    case SetterPage::Timer3:
        return {{"TimerGroupBox",
                 "Timer/Counter Control Register",
                 "",
                 0,
                 0,
                 {"CSLabel", "TimerCPUOptionsLabel", "WGMLabel", "COMA_Label", "COMB_Label", "COMC_Label", "ICESLabel",
                  "|", "CTCCheckBox", "ICNCCheckBox", "FOCACheckBox", "FOCBCheckBox", "FOCCCheckBox", "OC_Label",
                  "OCA_CheckBox", "OCB_CheckBox", "OCC_CheckBox"}},
                {"TCCRBoxes", "", "", 0, 1, {"TCCRACheckBox", "TCCRBCheckBox", "TCCRCCheckBox"}}};
    case SetterPage::TIMSK: {
        std::vector<TFrame> frames = {{"TIMSKGroupBox",
                                       "Timer/Counter Interrupt Mask Register",
                                       "",
                                       0,
                                       0,
                                       {"TIMSKCheckBox", "|", "ETIMSKCheckBox"}}};
        for (int timer = 0; timer < 4; ++timer) {
            const std::string n = std::to_string(timer);
            frames.push_back({"TIM" + n + "GroupBox",
                              "",
                              "TIMSKGroupBox",
                              timer / 2,
                              timer % 2,
                              {"TOIE" + n + "CheckBox", "OCIE" + n + "ACheckBox", "OCIE" + n + "BCheckBox",
                               "OCIE" + n + "CCheckBox", "TICIE" + n + "CheckBox"}});
        }
        return frames;
    }
    case SetterPage::WDT:
        return {{"WDTGroupBox", "Watch Dog Timer", "", 0, 0, {"WDP_Label", "WDTCPUOptionsLabel", "WDECheckBox", "WDCECheckBox"}}};
    case SetterPage::ADC:
        return {{"ADCSRGroupBox",
                 "ADC Control and Status Register",
                 "",
                 0,
                 0,
                 {"ADPSLabel", "ADCClockFrequencyLabel", "ADCCPUOptionsLabel", "|", "ADENCheckBox", "ADSCCheckBox",
                  "ADFRCheckBox", "ADIFCheckBox", "ADIECheckBox"}},
                {"ADMUXGroupBox", "ADC Multiplexer Selection Register", "", 1, 0, {"MUXLabel", "REFSLabel", "|", "ADLARCheckBox"}},
                {"ADCBoxes", "", "", 0, 1, {"ADCSRCheckBox", "ADMUXCheckBox"}}};
    case SetterPage::AC:
        return {{"ACGroupBox",
                 "Analog Comparator",
                 "",
                 0,
                 0,
                 {"ACISLabel", "ACICCheckBox", "ACIECheckBox", "ACICheckBox", "ACDCheckBox", "ACMECheckBox", "ACBGCheckBox"}}};
    case SetterPage::SPI:
        return {{"SPIGroupBox",
                 "Serial Peripherial Interface",
                 "",
                 0,
                 0,
                 {"SPRLabel", "MSTRLabel", "DORDLabel", "CPHACheckBox", "CPOLCheckBox", "|", "SPECheckBox", "SPIECheckBox",
                  "SPI2XCheckBox", "DD_SSCheckBox", "DD_SCKCheckBox", "DD_MOSICheckBox", "DD_MISOCheckBox"}}};
    case SetterPage::USART0:
    case SetterPage::USART1:
        return {{"USARTGroupBox",
                 "",
                 "",
                 0,
                 0,
                 {"UBRRLabel", "USARTBaudRateLabel", "USARTCPUOptionsLabel", "UCSZLabel", "UPMLabel", "USBSLabel", "|",
                  "U2XCheckBox", "MPCMCheckBox"}},
                {"TransmitterGroupBox",
                 "Transmitter",
                 "USARTGroupBox",
                 0,
                 0,
                 {"TXENCheckBox", "TXCIECheckBox", "TXB8CheckBox", "UDRIECheckBox", "TXCCheckBox"}},
                {"ReceiverGroupBox", "Receiver", "USARTGroupBox", 0, 1, {"RXENCheckBox", "RXCIECheckBox"}},
                {"UMSELGroupBox", "", "USARTGroupBox", 1, 0, {"UMSELCheckBox", "DD_XCKCheckBox", "UCPOLLabel"}},
                {"USARTBoxes", "", "", 0, 1, {"UCSRACheckBox", "UCSRBCheckBox", "UCSRCCheckBox", "UBRRCheckBox"}}};
    case SetterPage::EI:
        return {{"EnableGroupBox", "Enable", "", 0, 0,
                 Join({Numbered("INT", "CheckBox", 0, 3), {"|"}, Numbered("INT", "CheckBox", 4, 7), {"|", "PCIECheckBox"}})},
                {"ClearFlagsGroupBox", "", "", 1, 0,
                 Join({Numbered("INTF", "CheckBox", 0, 3), {"|"}, Numbered("INTF", "CheckBox", 4, 7), {"|", "PCIFCheckBox"}})},
                {"SenceControlGroupBox", "", "", 2, 0,
                 Join({Numbered("ISC", "Label", 0, 3), {"|"}, Numbered("ISC", "Label", 4, 7)})},
                {"EIBoxes",
                 "",
                 "",
                 0,
                 1,
                 {"EIMSKCheckBox", "EIFRCheckBox", "EICRACheckBox", "EICRBCheckBox", "SetUpdateEICRLabel"}}};
    case SetterPage::MCU:
        return {{"SleepModeGroupBox", "Sleep Mode", "", 0, 0, {"SECheckBox", "SMLabel", "WriteUpdateMCUCRLabel"}}};
    case SetterPage::TWI:
        return {{"TWCRGroupBox", "TWCR", "", 0, 0,
                 {"TWENCheckBox", "TWIECheckBox", "TWINTCheckBox", "|", "TWSTOCheckBox", "TWSTACheckBox", "TWEACheckBox"}},
                {"TWSRGroupBox", "TWSR", "", 0, 1, {"TWPSComboBox"}},
                {"TWBRGroupBox", "TWBR", "", 1, 0, {"TWBRSpinEdit"}},
                {"TWARGroupBox", "TWAR", "", 1, 1, {"TWASpinEdit", "TWGCECheckBox"}},
                {"TWIBoxes",
                 "",
                 "",
                 0,
                 2,
                 {"TWCREnabledCheckBox", "TWSREnabledCheckBox", "TWBREnabledCheckBox", "TWAREnabledCheckBox"}}};
    default: return {{"SFIORGroupBox", "", "", 0, 0, {}}};
    }
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The preview shows the lines one under the other.
QString Lines(const std::string& text) { return FromCore(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

} // namespace

// One control on the window and the widgets that show it.
struct TAVRSetterDialog::TItem {
    TSetterControl Control;
    QWidget* Row = nullptr;   // what shows, hides and greys
    QCheckBox* Box = nullptr;
    QLabel* Caption = nullptr;
    QLabel* Text = nullptr;
    QLineEdit* Edit = nullptr;
    QComboBox* Combo = nullptr;
    QSpinBox* Spin = nullptr;
    std::unique_ptr<TActiveLabel> Value;
};

// The controls of one layout, built for the control names the model gave.
struct TAVRSetterDialog::TContent {
    QWidget* Widget = nullptr;
    std::vector<std::string> Names;
    std::map<std::string, std::unique_ptr<TItem>> Items;

    TContent() = default;
    TContent(const TContent&) = delete;
    TContent& operator=(const TContent&) = delete;
    ~TContent() {
        Items.clear();
        delete Widget;
    }
};

TAVRSetterDialog::TAVRSetterDialog(TAVRSetterForm& model, IUi& ui, std::function<void()> showCPUOptions,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), model_(model), ui_(ui),
      showCPUOptions_(std::move(showCPUOptions)), dialogs_(ui, scanner_) {
    setWindowTitle(QStringLiteral("Control Registers Setter"));
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    pages_ = new QTabWidget(this);
    for (int page = 0; page < SetterPage::Count; ++page) {
        auto* tab = new QWidget(pages_);
        new QVBoxLayout(tab);
        pages_->addTab(tab, QString());
    }
    // Every tab the chip has stays in sight, as on a multi-line page control.
    pages_->setUsesScrollButtons(false);
    pages_->setMinimumSize(560, 330);
    layout->addWidget(pages_, 0, Qt::AlignTop);

    auto* side = new QVBoxLayout;
    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter is OK wherever the focus is.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    ok_->setDefault(true);
    auto* operations = new QLabel(QStringLiteral("Operations:"), this);
    QFont underlined = operations->font();
    underlined.setUnderline(true);
    operations->setFont(underlined);
    preview_ = new QLabel(this);
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setStyleSheet(QStringLiteral("color: #800000"));
    preview_->setWordWrap(true);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->setFixedWidth(100);
    side->addWidget(ok_);
    side->addWidget(cancel_);
    side->addSpacing(12);
    side->addWidget(operations);
    side->addWidget(preview_, 1);
    layout->addLayout(side);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { TabChosen(index); });
    SyncTabs();
}

TAVRSetterDialog::~TAVRSetterDialog() = default;

bool TAVRSetterDialog::IsPageAvailable(uint16_t page) { return model_.IsPageAvailable(page); }

std::string TAVRSetterDialog::Caption(uint16_t page) { return model_.GetPageName(page); }

std::string TAVRSetterDialog::SummaryText(TPObj& object) { return model_.GetSummaryText(object); }

bool TAVRSetterDialog::Execute(uint16_t& page, std::vector<uint8_t>& data) {
    SyncTabs();
    model_.Show(page, data);
    ShowActivePage(true);
    const bool stored = exec() == QDialog::Accepted && model_.ActivePage() >= 0;
    if (stored) {
        page = model_.SavedPage();
        data = model_.SavedData();
    }
    return stored;
}

void TAVRSetterDialog::SyncTabs() {
    const bool was = std::exchange(updating_, true);
    const std::vector<TAVRSetterForm::TTab> tabs = model_.Tabs();
    for (const TAVRSetterForm::TTab& tab : tabs) pages_->setTabVisible(tab.Page, tab.Visible);
    // The texts come last: the tab bar lays its tabs out again at a text change, which an
    // unchanged visibility after a changed one would leave undone (gaps, stale tabs).
    for (const TAVRSetterForm::TTab& tab : tabs) pages_->setTabText(tab.Page, FromCore(tab.Caption));
    updating_ = was;
}

void TAVRSetterDialog::ShowActivePage(bool load) {
    const int page = model_.ActivePage();
    if (shown_) shown_->Widget->hide();
    shown_ = nullptr;
    if (page >= 0) {
        const bool was = std::exchange(updating_, true);
        pages_->setCurrentIndex(page);
        updating_ = was;
        shown_ = &ContentFor(page);
        QWidget* tab = pages_->widget(page);
        if (shown_->Widget->parentWidget() != tab) {
            shown_->Widget->setParent(tab);
            tab->layout()->addWidget(shown_->Widget);
        }
        shown_->Widget->show();
    }
    Refresh(load);
}

void TAVRSetterDialog::TabChosen(int index) {
    if (updating_) return;
    Guard([&] {
        model_.SelectPage(index);
        ShowActivePage(true);
    });
}

TAVRSetterDialog::TContent& TAVRSetterDialog::ContentFor(int page) {
    const std::vector<TSetterControl> controls = model_.Controls();
    std::vector<std::string> names;
    for (const TSetterControl& control : controls) names.push_back(control.Name);
    std::unique_ptr<TContent>& content = contents_[LayoutKey(page)];
    if (!content || content->Names != names) {
        content.reset();
        content = Build(page, controls);
        content->Names = std::move(names);
    }
    return *content;
}

std::unique_ptr<TAVRSetterDialog::TContent> TAVRSetterDialog::Build(int page,
                                                                     const std::vector<TSetterControl>& controls) {
    auto content = std::make_unique<TContent>();
    content->Widget = new QWidget(this);
    content->Widget->hide();
    auto* grid = new QGridLayout(content->Widget);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const TSetterControl& control : controls)
        if (!EndsWith(control.Name, "GroupBox")) MakeItem(*content, control, content->Widget);

    struct TPlaced {
        QGridLayout* Children;
        std::vector<QVBoxLayout*> Columns;
    };
    std::map<std::string, TPlaced> placed;
    std::vector<std::string> used;
    const std::vector<TFrame> frames = Layout(page);
    for (const TFrame& frame : frames) {
        const bool modelGroup = std::any_of(controls.begin(), controls.end(),
                                            [&](const TSetterControl& c) { return c.Name == frame.Name; });
        QWidget* widget = nullptr;
        if (modelGroup || !frame.Caption.empty()) {
            auto* group = new QGroupBox(FromCore(frame.Caption), content->Widget);
            if (modelGroup) {
                auto item = std::make_unique<TItem>();
                item->Row = group;
                content->Items[frame.Name] = std::move(item);
            }
            widget = group;
        } else {
            widget = new QWidget(content->Widget);
        }
        widget->setObjectName(QString::fromStdString(frame.Name));
        auto* outer = new QVBoxLayout(widget);
        auto* columns = new QHBoxLayout;
        outer->addLayout(columns);
        auto* children = new QGridLayout;
        outer->addLayout(children);
        outer->addStretch(1);
        QGridLayout* into = frame.Parent.empty() ? grid : placed.at(frame.Parent).Children;
        into->addWidget(widget, frame.Row, frame.Column, Qt::AlignTop);
        TPlaced& here = placed[frame.Name];
        here.Children = children;
        here.Columns.push_back(new QVBoxLayout);
        columns->addLayout(here.Columns.back());
        for (const std::string& member : frame.Members) {
            if (member == "|") {
                here.Columns.push_back(new QVBoxLayout);
                columns->addLayout(here.Columns.back());
                continue;
            }
            const auto item = content->Items.find(member);
            if (item == content->Items.end() || !item->second->Row) continue;
            here.Columns.back()->addWidget(item->second->Row, 0, Qt::AlignLeft);
            used.push_back(member);
        }
    }
    QVBoxLayout* rest = placed.at(frames.front().Name).Columns.front();
    for (const TSetterControl& control : controls)
        if (!EndsWith(control.Name, "GroupBox") && std::find(used.begin(), used.end(), control.Name) == used.end())
            rest->addWidget(content->Items.at(control.Name)->Row, 0, Qt::AlignLeft);
    for (auto& [name, frame] : placed)
        for (QVBoxLayout* column : frame.Columns) column->addStretch(1);
    grid->setRowStretch(grid->rowCount(), 1);
    return content;
}

void TAVRSetterDialog::MakeItem(TContent& content, const TSetterControl& control, QWidget* owner) {
    auto item = std::make_unique<TItem>();
    item->Control = control;
    const std::string name = control.Name;
    const auto changed = [this, name](TActiveLabel& label) {
        Guard([&] {
            if (TItem* changedItem = Find(name)) Changed(changedItem->Control, label.Value);
        });
    };
    // A caption, a value and, for lists with comments, the comment, side by side.
    const auto row = [&]() {
        auto* widget = new QWidget(owner);
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        item->Caption = new QLabel(widget);
        layout->addWidget(item->Caption);
        item->Row = widget;
        return layout;
    };
    if (EndsWith(name, "CheckBox")) {
        item->Box = new QCheckBox(owner);
        item->Row = item->Box;
        // The state, however it changed (a click, a key, the accessibility action).
        connect(item->Box, &QCheckBox::toggled, this, [this, name](bool checked) {
            if (updating_) return;
            Guard([&] {
                if (TItem* clicked = Find(name)) Changed(clicked->Control, checked ? 1 : 0);
            });
        });
    } else if (EndsWith(name, "CPUOptionsLabel")) {
        item->Text = new QLabel(owner);
        item->Row = item->Text;
        item->Value = std::make_unique<TCPUOptionsLabel>(
            dialogs_, item->Text, [this] { Guard(showCPUOptions_); },
            // The options may also have changed the chip: the page is built again once the
            // label's click is over.
            [this](TActiveLabel&) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        Guard([this] {
                            SyncTabs();
                            ShowActivePage(false);
                        });
                    },
                    Qt::QueuedConnection);
            });
    } else if (EndsWith(name, "Edit")) {
        QHBoxLayout* layout = row();
        item->Caption->hide();
        item->Edit = new QLineEdit(item->Row);
        item->Edit->setValidator(new TCodePageValidator(item->Edit));
        layout->addWidget(item->Edit);
        connect(item->Edit, &QLineEdit::textEdited, this, [this] { Guard([this] { SPValueTyped(); }); });
    } else if (EndsWith(name, "ComboBox")) {
        QHBoxLayout* layout = row();
        item->Combo = new QComboBox(item->Row);
        for (const std::string& text : control.Texts) item->Combo->addItem(FromCore(text));
        layout->addWidget(item->Combo, 1);
        connect(item->Combo, &QComboBox::activated, this, [this, name](int index) {
            Guard([&] {
                if (TItem* chosen = Find(name)) Changed(chosen->Control, index);
            });
        });
    } else if (EndsWith(name, "SpinEdit")) {
        QHBoxLayout* layout = row();
        item->Spin = new QSpinBox(item->Row);
        item->Spin->setRange(0, control.Texts.empty() ? 255 : std::stoi(control.Texts.front()));
        layout->addWidget(item->Spin, 1);
        connect(item->Spin, &QSpinBox::valueChanged, this, [this, name](int value) {
            if (updating_) return;
            Guard([&] {
                if (TItem* spun = Find(name)) Changed(spun->Control, value);
            });
        });
    } else if (control.Byte > 0) {
        QHBoxLayout* layout = row();
        auto* value = new QLabel(item->Row);
        layout->addWidget(value);
        if (control.Width > 1) {
            const uint64_t max = control.Texts.empty() ? 0 : std::stoull(control.Texts.front());
            item->Value = std::make_unique<TIntegerLabel>(dialogs_, value, item->Caption, nullptr, max, control.Hint,
                                                          changed, 0);
        } else {
            QLabel* comment = nullptr;
            if (!control.Comments.empty()) {
                comment = new QLabel(item->Row);
                layout->addWidget(comment);
            }
            item->Value = std::make_unique<TListLabel>(dialogs_, value, item->Caption, comment, control.Hint, changed, 0);
        }
        layout->addStretch(1);
    } else {
        item->Text = new QLabel(owner);
        item->Row = item->Text;
    }
    item->Row->setObjectName(QString::fromStdString(name));
    content.Items[name] = std::move(item);
}

void TAVRSetterDialog::Changed(const TSetterControl& control, int64_t value) {
    if (control.Name == "SP0CheckBox") {
        if (value)
            model_.SetSPEndAddress();
        else
            SPValueTyped();
    } else {
        for (int i = 0; i < control.Width; ++i)
            model_.SetByte(control.Byte + i, static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    Refresh();
}

// While the value is typed the preview follows what reads; the error waits for OK.
void TAVRSetterDialog::SPValueTyped() {
    TItem* edit = Find("SPValueEdit");
    if (!edit) return;
    {
        TMessageContext quiet;
        TMessageScope scope(quiet);
        try {
            model_.SetSPValue(scanner_, ToCore(edit->Edit->text()));
        } catch (const EMessage&) {
        }
    }
    Refresh();
}

void TAVRSetterDialog::Refresh(bool load) {
    const bool was = std::exchange(updating_, true);
    const TSetterRecord& buffer = model_.Buffer();
    if (shown_) {
        for (const TSetterControl& control : model_.Controls()) {
            const auto found = shown_->Items.find(control.Name);
            if (found == shown_->Items.end()) continue;
            TItem& item = *found->second;
            item.Control = control;
            int64_t value = 0;
            for (int i = control.Width - 1; control.Byte > 0 && i >= 0; --i) value = value << 8 | buffer[control.Byte + i];
            item.Row->setVisible(control.Visible);
            item.Row->setEnabled(control.Enabled);
            const QString caption = FromCore(control.Caption);
            if (auto* group = qobject_cast<QGroupBox*>(item.Row); group && !item.Caption) group->setTitle(caption);
            if (item.Box) {
                item.Box->setText(caption);
                item.Box->setToolTip(FromCore(control.Hint));
                item.Box->setChecked(control.Byte > 0 ? value != 0 : control.Checked);
            }
            if (item.Edit && load) item.Edit->setText(caption);
            if (item.Combo) {
                item.Caption->setText(caption);
                item.Combo->setCurrentIndex(static_cast<int>(value));
            }
            if (item.Spin) {
                item.Caption->setText(caption);
                item.Spin->setValue(static_cast<int>(value));
            }
            if (auto* cpu = dynamic_cast<TCPUOptionsLabel*>(item.Value.get())) {
                cpu->ShowText(control.Caption);
            } else if (auto* list = dynamic_cast<TListLabel*>(item.Value.get())) {
                list->Texts = control.Texts;
                list->Comments = control.Comments;
                list->SetCount(static_cast<int>(control.Texts.size()));
                list->SetCaption(control.Caption);
                list->SetName(control.Hint);
                list->SetValue(value);
                list->UpdateTexts();
            } else if (auto* number = dynamic_cast<TIntegerLabel*>(item.Value.get())) {
                number->SetCaption(control.Caption);
                number->SetValue(value);
                number->ShowValue();
            } else if (item.Text) {
                item.Text->setText(caption);
                SetTextColor(item.Text, control.Warning ? Qt::red : Qt::black);
            }
        }
    }
    preview_->setText(Lines(model_.Preview()));
    updating_ = was;
}

void TAVRSetterDialog::accept() {
    Guard([this] {
        const TItem* box = Find("SP0CheckBox");
        if (model_.ActivePage() == SetterPage::SP && box && !box->Box->isChecked()) {
            QLineEdit* edit = Find("SPValueEdit")->Edit;
            try {
                model_.SetSPValue(scanner_, ToCore(edit->text()));
            } catch (const EMessage&) {
                // The scanner has shown its message; the value is typed again.
                edit->setFocus();
                edit->selectAll();
                return;
            }
        }
        QDialog::accept();
    });
}

void TAVRSetterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The page's layout first: the window is centred by the size it gives, and its top left
    // corner stays on the screen.
    layout()->activate();
    if (const QScreen* shown = screen()) {
        const QRect area = shown->availableGeometry();
        const QSize frame = frameGeometry().size();
        const QPoint centred = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
        move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
    }
}

void TAVRSetterDialog::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EMessage&) {
        // Shown where it was raised.
    } catch (const std::exception& error) {
        ui_.ShowError(error.what());
    }
}

TAVRSetterDialog::TItem* TAVRSetterDialog::Find(const std::string& name) const {
    if (!shown_) return nullptr;
    const auto found = shown_->Items.find(name);
    return found == shown_->Items.end() ? nullptr : found->second.get();
}

QWidget* TAVRSetterDialog::Control(const std::string& name) const {
    const TItem* item = Find(name);
    if (!item) return nullptr;
    if (item->Box) return item->Box;
    if (item->Edit) return item->Edit;
    if (item->Combo) return item->Combo;
    if (item->Spin) return item->Spin;
    if (item->Value) return item->Value->ValueLabel;
    return item->Row;
}

TActiveLabel* TAVRSetterDialog::ValueLabel(const std::string& name) const {
    const TItem* item = Find(name);
    return item ? item->Value.get() : nullptr;
}

} // namespace zk
