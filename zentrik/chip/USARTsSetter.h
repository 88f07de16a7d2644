#pragma once
#include "CustomSetter.h"

namespace zk {

class TCustomUSART;

// Record bytes of a USART page.
namespace USARTByte {
constexpr int RXEN = 1, RXCIE = 2, TXEN = 4, TXCIE = 5, TXB8 = 6, UDRIE = 7, UCSZ = 8, WriteB = 9, UBRRL = 10,
              UBRRH = 11, WriteUBRR = 12, U2X = 13, WriteA = 14, USBS = 15, UMSEL = 16, UPM = 17, UCPOL = 18,
              WriteC = 19, TXC = 20, MPCM = 21, XCK = 22;
}

// The page of one UART or USART: UCSRA, UCSRB, UCSRC and UBRR.
class TUSARTSetter final : public TCustomSetter {
public:
    TUSARTSetter(const TChip& chip, int index)
        : TCustomSetter(chip, SetterPage::USART0 + index, 30), index_(index) {}

    const TCustomUSART& USART() const;
    bool Present() const override;
    // The chip's name of the USART once a chip is loaded.
    std::string Caption() const override;
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    // UCSRA goes with UBRR where U2X exists; UCSRB with UCSRC where they are written together.
    void SetByte(TSetterRecord& buffer, int k, uint8_t value) const override;
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;
    // "( Baud Rate = 9615 bps)" for the buffer's UBRR and double speed.
    std::string BaudRateText(const TSetterRecord& buffer) const;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    // The one-bit options with their record bytes.
    std::vector<TSetterBit> Options() const;
    // The bit's register is written by Record (UCSRA, UCSRB or UCSRC).
    bool Shown(const TSetterRecord& record, int32_t bit) const;
    int32_t BaudRate(const TSetterRecord& record) const;

    int index_;
};

} // namespace zk
