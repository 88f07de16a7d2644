#pragma once
#include "CustomSetter.h"

namespace zk {

class TCustomTimer;

// Record bytes of a timer page.
namespace TimerByte {
constexpr int CS = 1, COMA = 2, COMB = 3, Mode = 4, CTC = 5, ICNC = 6, ICES = 7, FOCA = 8, COMC = 11,
              WriteA = 12, WriteB = 13, WriteC = 14, PinA = 15;
}

// The page of one timer: its control registers TCCRnA, B and C and the compare pins.
class TTimerSetter final : public TCustomSetter {
public:
    TTimerSetter(const TChip& chip, int index);

    const TCustomTimer& Timer() const;
    bool Present() const override;
    std::string Caption() const override { return "Timer " + std::to_string(index_); }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    // TCCRA and TCCRB go together where the mode bits lie in both.
    void SetByte(TSetterRecord& buffer, int k, uint8_t value) const override;
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;

    // "Force Output Compare A" (or without the channel on a single-channel timer).
    std::string ForceACaption() const;
    // The data-direction bit of compare pin C (0..2), -1 when none.
    int32_t PinDDR(int channel) const;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    // The control register (0..2) that holds Bit, -1 when none.
    int Slot(int32_t bit) const;
    // The bit exists and its register is written by Record.
    bool Shown(const TSetterRecord& record, int32_t bit) const;
    std::string TCCRName(int slot) const;

    int index_;
};

// The page of the timer interrupt enables in TIMSK and ETIMSK.
class TTIMSKSetter final : public TCustomSetter {
public:
    explicit TTIMSKSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::TIMSK, 42) {}

    bool Present() const override;
    std::string Caption() const override { return "TIMSK"; }
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;
    TSetterRecord Load(const TSetterRecord& object) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    // Overflow, compare A, B, C and input capture of timer T with their record bytes.
    std::vector<TSetterBit> Enables(int timer) const;
    bool WritesTIMSK(const TSetterRecord& record) const;
    bool WritesETIMSK(const TSetterRecord& record) const;
    bool Written(const TSetterRecord& record, int32_t bit) const;
};

} // namespace zk
