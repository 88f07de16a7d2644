#include "DbgProcessTimeForm.h"

#include "zentrik/simulator/DbgProcessTime.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/ui/RangeSpinBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>

#include <algorithm>
#include <limits>

namespace zk {

namespace {

// The stop counts the settings file keeps.
constexpr int kMaxStopCycles = std::numeric_limits<int32_t>::max();

} // namespace

TDbgProcessTimeForm::TDbgProcessTimeForm(TDbgFormContext& context, TDbgProcessTime& model)
    : TCustomDbgForm(context, QStringLiteral("Time")), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TabControl = new QTabBar(this);
    for (const char* tab : {"1", "2", "3", "4"}) TabControl->addTab(QString::fromLatin1(tab));
    TabControl->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(TabControl);

    GroupBox = new QGroupBox(this);
    auto* counts = new QGridLayout(GroupBox);
    CyclesCaptionLabel = new QLabel(QStringLiteral("Cycles:"), GroupBox);
    TimeCaptionLabel = new QLabel(QStringLiteral("Time (mcs):"), GroupBox);
    CyclesLabel = new QLabel(GroupBox);
    TimeLabel = new QLabel(GroupBox);
    for (QLabel* value : {CyclesLabel, TimeLabel}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(16 * CharWidth);
    }
    StopLabel = new QLabel(QStringLiteral("STOP"), GroupBox);
    QFont bold = StopLabel->font();
    bold.setBold(true);
    StopLabel->setFont(bold);
    StopLabel->setStyleSheet(QStringLiteral("color: #FF0000"));
    StopLabel->hide();
    ClearButton = new QPushButton(QStringLiteral("Clear"), GroupBox);
    counts->addWidget(CyclesCaptionLabel, 0, 0);
    counts->addWidget(CyclesLabel, 0, 1);
    counts->addWidget(TimeCaptionLabel, 1, 0);
    counts->addWidget(TimeLabel, 1, 1);
    counts->addWidget(StopLabel, 2, 0);
    counts->addWidget(ClearButton, 2, 1, Qt::AlignRight);
    layout->addWidget(GroupBox);

    StopAfterGroupBox = new QGroupBox(this);
    auto* stop = new QGridLayout(StopAfterGroupBox);
    StopEnableCheckBox = new QCheckBox(QStringLiteral("Stop After Cycles:"), StopAfterGroupBox);
    SpinEdit = new TRangeSpinBox(StopAfterGroupBox);
    SpinEdit->setRange(1, kMaxStopCycles);
    ClearAfterStopCheckBox = new QCheckBox(QStringLiteral("Clear After Stop"), StopAfterGroupBox);
    stop->addWidget(StopEnableCheckBox, 0, 0);
    stop->addWidget(SpinEdit, 1, 0);
    stop->addWidget(ClearAfterStopCheckBox, 2, 0);
    layout->addWidget(StopAfterGroupBox);

    // The stopwatches count whether or not the simulation looks: no refresh after these.
    connect(TabControl, &QTabBar::currentChanged, this, &TDbgProcessTimeForm::TabChanged);
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        model_.Clear(TabControl->currentIndex());
        UpdateView();
    });
    connect(SpinEdit, &QSpinBox::valueChanged, this,
            [this](int value) { model_.Stopwatches[static_cast<size_t>(TabControl->currentIndex())].StopCycles = value; });
    connect(StopEnableCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        model_.Stopwatches[static_cast<size_t>(TabControl->currentIndex())].StopEnable = checked;
        UpdateView();
    });
    connect(ClearAfterStopCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        model_.Stopwatches[static_cast<size_t>(TabControl->currentIndex())].ClearAfterStop = checked;
    });

    MenuItem->setText(QStringLiteral("Process Time"));
    if (QMenu* view = context.ViewMenu) view->addAction(MenuItem);
}

void TDbgProcessTimeForm::TabChanged(int tab) {
    TStopwatch& left = model_.Stopwatches[static_cast<size_t>(shownTab_)];
    left.StopEnable = StopEnableCheckBox->isChecked();
    left.StopCycles = SpinEdit->value();
    left.ClearAfterStop = ClearAfterStopCheckBox->isChecked();
    shownTab_ = tab;
    UpdateView();
}

// Visible or not: a stop brings the window up on the stopwatch that raised it.
void TDbgProcessTimeForm::UpdateView() {
    const bool stopped = std::any_of(model_.Stopwatches.begin(), model_.Stopwatches.end(),
                                     [](const TStopwatch& s) { return s.ShowStop; });
    if (stopped) {
        const QSignalBlocker blocker(TabControl);
        TabControl->setCurrentIndex(model_.Selected);
        shownTab_ = model_.Selected;
    }
    const int tab = TabControl->currentIndex();
    const TStopwatch& s = model_.Stopwatches[static_cast<size_t>(tab)];
    CyclesLabel->setText(QString::number(s.Cycles));
    TimeLabel->setText(FromCore(model_.TimeText(tab)));
    StopEnableCheckBox->setChecked(s.StopEnable);
    SpinEdit->setEnabled(s.StopEnable);
    ClearAfterStopCheckBox->setEnabled(s.StopEnable);
    {
        const QSignalBlocker blocker(SpinEdit);
        SpinEdit->setValue(static_cast<int>(std::clamp<int64_t>(s.StopCycles, 1, kMaxStopCycles)));
    }
    ClearAfterStopCheckBox->setChecked(s.ClearAfterStop);
    StopLabel->setVisible(s.ShowStop);
    if (!stopped) return;
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void TDbgProcessTimeForm::EnableControls(bool enabled) { setEnabled(enabled); }

void TDbgProcessTimeForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    model_.SaveSettings(ini, Section);
}

void TDbgProcessTimeForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    model_.LoadSettings(ini, Section);
    UpdateView();
}

} // namespace zk
