#pragma once
#include "CustomDbgForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace zk {

class TDbgProcessTime;

// Four stopwatches, one per tab: the cycles counted and their time at the chip's clock,
// and the stop each may raise. A stop shows its tab with "STOP" and brings the window up.
class TDbgProcessTimeForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgProcessTimeForm(TDbgFormContext& context, TDbgProcessTime& model);

    QTabBar* TabControl;
    QGroupBox* GroupBox;
    QLabel* CyclesCaptionLabel;
    QLabel* TimeCaptionLabel;
    QLabel* CyclesLabel;
    QLabel* TimeLabel;
    QLabel* StopLabel;
    QPushButton* ClearButton;
    QGroupBox* StopAfterGroupBox;
    QSpinBox* SpinEdit;
    QCheckBox* StopEnableCheckBox;
    QCheckBox* ClearAfterStopCheckBox;

    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    // The tab left keeps what its controls say.
    void TabChanged(int tab);

    TDbgProcessTime& model_;
    int shownTab_ = 0;
};

} // namespace zk
