#include "USARTsSetter.h"

#include "Chip.h"

namespace zk {

const TCustomUSART& TUSARTSetter::USART() const {
    return chip_.Components.USARTs.USARTs[static_cast<std::size_t>(index_)];
}

bool TUSARTSetter::Present() const { return USART().Present != 0; }

std::string TUSARTSetter::Caption() const {
    return Present() ? USART().Name : "USART" + std::to_string(index_);
}

void TUSARTSetter::Validate(TSetterRecord& record) const {
    const TCustomUSART& u = USART();
    if (!u.UBRRH.Present()) record.Set(USARTByte::UBRRH, 0);
    record.Set(USARTByte::UBRRH, record[USARTByte::UBRRH] % 16);
    record.LimitChoice(USARTByte::UCSZ, static_cast<int>(u.CharacterSizes.size()));
    record.LimitChoice(USARTByte::UPM, static_cast<int>(u.ParityModes.size()));
}

std::vector<TSetterBit> TUSARTSetter::Options() const {
    const TCustomUSART& u = USART();
    return {{u.RXEN, USARTByte::RXEN},   {u.RXCIE, USARTByte::RXCIE}, {u.TXEN, USARTByte::TXEN},
            {u.TXCIE, USARTByte::TXCIE}, {u.TXB8, USARTByte::TXB8},   {u.UDRIE, USARTByte::UDRIE},
            {u.U2X, USARTByte::U2X},     {u.USBS, USARTByte::USBS},   {u.UMSEL, USARTByte::UMSEL},
            {u.UCPOL, USARTByte::UCPOL}, {u.TXC, USARTByte::TXC},     {u.MPCM, USARTByte::MPCM}};
}

bool TUSARTSetter::Shown(const TSetterRecord& record, int32_t bit) const {
    const TCustomUSART& u = USART();
    return (InRegister(bit, u.UCSRA) && record.IsSet(USARTByte::WriteA)) ||
           (InRegister(bit, u.UCSRB) && record.IsSet(USARTByte::WriteB)) ||
           (InRegister(bit, u.UCSRC) && record.IsSet(USARTByte::WriteC));
}

int32_t TUSARTSetter::BaudRate(const TSetterRecord& record) const {
    return USART().BaudRate(chip_.Components.CPU, record[USARTByte::UBRRL] + 256 * record[USARTByte::UBRRH],
                            record.IsSet(USARTByte::U2X));
}

std::string TUSARTSetter::BaudRateText(const TSetterRecord& buffer) const {
    return "( Baud Rate = " + std::to_string(BaudRate(buffer)) + " bps)";
}

void TUSARTSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    const TCustomUSART& u = USART();
    uint32_t a = 0, b = 0, c = 0;
    const auto add = [&](int32_t bit, uint32_t mask) {
        if (InRegister(bit, u.UCSRA)) a |= mask;
        else if (InRegister(bit, u.UCSRB)) b |= mask;
        else if (InRegister(bit, u.UCSRC)) c |= mask;
    };
    for (const TSetterBit& option : Options())
        if (record.IsSet(option.Byte)) add(option.Bit, Mask(option.Bit));
    // Bit I of a choice goes into the I-th bit of its list.
    const auto listed = [&](const auto& bits, int count, uint32_t choice) {
        for (int i = 0; i < count; ++i) {
            const int32_t bit = bits[static_cast<std::size_t>(i)];
            if (choice >> i & 1) add(bit, Mask(bit));
        }
    };
    listed(u.UCSZBits, u.UCSZCount, record[USARTByte::UCSZ]);
    listed(u.UPMBits, u.UPMCount, record[USARTByte::UPM]);
    c |= Mask(u.URSEL);

    if (u.UCSRA.Present() && record.IsSet(USARTByte::WriteA)) lines.Write(u.UCSRAName, a);
    if (u.UCSRB.Present() && record.IsSet(USARTByte::WriteB)) lines.Write(u.UCSRBName, b);
    if (u.UCSRC.Present() && record.IsSet(USARTByte::WriteC)) lines.Write(u.UCSRCName, c);
    if (u.UBRRL.Present() && record.IsSet(USARTByte::WriteUBRR)) {
        lines.Write(u.UBRRLName, record[USARTByte::UBRRL]);
        const uint32_t high = record[USARTByte::UBRRH];
        if (u.UBRRH.Present() && !u.SharedUBRRHI) {
            lines.Write(u.UBRRHName, high);
        } else if (u.UBRRH.Present()) {
            // Both USARTs keep their high nibble in UBRRHI: change only this one's.
            const bool lowNibble = Position(u.UBRR8) == 0;
            lines.Update(u.UBRRHName, lowNibble ? 0x0F : 0xF0, lowNibble ? high : high * 16, false);
        }
    }
    if (Has(u.XCKDDR) && record.IsSet(USARTByte::XCK)) lines.SetBit(BitName(u.XCKDDR));
}

std::string TUSARTSetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    const TCustomUSART& u = USART();
    const auto choose = [&](int32_t bit, int k, const char* on, const char* off) {
        return Shown(record, bit) ? std::string("\r\n   ") + (record.IsSet(k) ? on : off) : std::string();
    };
    const auto when = [](bool shown, const char* text) {
        return shown ? std::string("\r\n   ") + text : std::string();
    };
    std::string text;
    const auto section = [&](const std::string& heading, const std::string& content) {
        if (content.empty()) return;
        if (!text.empty()) text += "\r\n";
        text += heading + content;
    };
    section("*** RECEIVER: ***", choose(u.RXEN, USARTByte::RXEN, "Enable", "Disable") +
                                     choose(u.RXCIE, USARTByte::RXCIE, "Complete Interrupt Enable",
                                            "Complete Interrupt Disable"));
    section("*** TRANSMITTER: ***",
            choose(u.TXEN, USARTByte::TXEN, "Enable", "Disable") +
                choose(u.TXCIE, USARTByte::TXCIE, "Complete Interrupt Enable", "Complete Interrupt Disable") +
                choose(u.UDRIE, USARTByte::UDRIE, "Data Register Empty Interrupt Enable",
                       "Data Register Empty Interrupt Disable") +
                choose(u.TXB8, USARTByte::TXB8, "9-th Data bit is 1", "9-th Data bit is 0") +
                when(Shown(record, u.TXC) && record.IsSet(USARTByte::TXC), "Clear Transmit Complete Interrupt Flag"));
    std::string general = when(Shown(record, u.U2X) && record.IsSet(USARTByte::U2X), "Double Speed") +
                          choose(u.USBS, USARTByte::USBS, "2 Stop Bits", "1 Stop Bit") +
                          choose(u.UMSEL, USARTByte::UMSEL, "Synchronous Operation", "Asynchronous Operation") +
                          when(Has(u.XCKDDR) && record.IsSet(USARTByte::XCK), "Master") +
                          choose(u.UCPOL, USARTByte::UCPOL, "Data change on Falling XCK Edge",
                                 "Data change on Rising XCK Edge") +
                          choose(u.MPCM, USARTByte::MPCM, "Multi-processor Communication Mode Enable",
                                 "Multi-processor Communication Mode Disable");
    const int size = record[USARTByte::UCSZ], parity = record[USARTByte::UPM];
    if (Shown(record, u.UCSZBits[0]) && size < static_cast<int>(u.CharacterSizes.size()))
        general += "\r\n   Character Size is " + u.CharacterSizes[static_cast<std::size_t>(size)].Text;
    if (Shown(record, u.UPMBits[0]) && parity < static_cast<int>(u.ParityModes.size()))
        general += "\r\n   Parity Mode is " + u.ParityModes[static_cast<std::size_t>(parity)].Text;
    section("*** GENERAL ***", general);
    if (record.IsSet(USARTByte::WriteUBRR))
        section("*** BAUD RATE ***", "\r\n   " + std::to_string(BaudRate(record)) + " bps");
    return text.empty() ? "*** Empty ***" : text;
}

std::vector<TSetterControl> TUSARTSetter::Controls(const TSetterRecord& buffer) const {
    const TCustomUSART& u = USART();
    const auto box = [&](const std::string& name, int k, const std::string& caption, int32_t bit) {
        return Box(name, k, caption, Has(bit), Shown(buffer, bit));
    };
    TSetterControl xck = Box("DD_XCKCheckBox", USARTByte::XCK, "Master", Has(u.XCKDDR));
    xck.Hint = BitName(u.XCKDDR);
    std::vector<TSetterControl> controls = {
        Box("USARTGroupBox", 0,
            std::string(" Universal") + (u.Synchronous ? " Synchronous and" : "") +
                " Asynchronous Reseiver and Transmitter " + u.Name + " "),
        Box("UCSRACheckBox", USARTByte::WriteA, u.UCSRAName, u.UCSRA.Present()),
        Box("UCSRBCheckBox", USARTByte::WriteB, u.UCSRBName, u.UCSRB.Present()),
        Box("UCSRCCheckBox", USARTByte::WriteC, "UCSRC", u.UCSRC.Present()),
        Box("UBRRCheckBox", USARTByte::WriteUBRR, "UBRR", u.UBRRL.Present()),
        box("RXENCheckBox", USARTByte::RXEN, "Enable", u.RXEN),
        box("RXCIECheckBox", USARTByte::RXCIE, "Complete Interrupt Enable", u.RXCIE),
        box("TXENCheckBox", USARTByte::TXEN, "Enable", u.TXEN),
        box("TXCIECheckBox", USARTByte::TXCIE, "Complete Interrupt Enable", u.TXCIE),
        box("TXB8CheckBox", USARTByte::TXB8, "Data Bit 8", u.TXB8),
        box("UDRIECheckBox", USARTByte::UDRIE, "Data Register Empty Interrupt Enable", u.UDRIE),
        box("TXCCheckBox", USARTByte::TXC, "Clear Complte Interrupt Flag", u.TXC),
        box("U2XCheckBox", USARTByte::U2X, "Double Speed", u.U2X),
        Box("UMSELGroupBox", 0, "Synchronous mode", Has(u.UMSEL)),
        box("UMSELCheckBox", USARTByte::UMSEL, "Enable", u.UMSEL),
        xck,
        box("MPCMCheckBox", USARTByte::MPCM, "Multiprocessor Communication Mode", u.MPCM),
    };
    TSetterControl usbs = box("USBSLabel", USARTByte::USBS, "", u.USBS);
    usbs.Hint = "USBS";
    usbs.Texts = TCustomUSART::StopBitsList().Texts;
    TSetterControl ucpol = box("UCPOLLabel", USARTByte::UCPOL, "Data change on:", u.UCPOL);
    ucpol.Hint = "UCPOL";
    ucpol.Texts = TCustomUSART::ClockPolarityList().Texts;
    TSetterControl parity = box("UPMLabel", USARTByte::UPM, "Parity Mode :", u.UPMBits[0]);
    parity.Hint = "UPM";
    parity.Texts = u.ParityList().Texts;
    TSetterControl size = Box("UCSZLabel", USARTByte::UCSZ, "Character Size :", true,
                              buffer.IsSet(USARTByte::WriteB));
    size.Texts = u.CharacterSizeList().Texts;
    TSetterControl ubrr = Box("UBRRLabel", USARTByte::UBRRL, "UBRR :", true, buffer.IsSet(USARTByte::WriteUBRR));
    ubrr.Hint = "UBRR";
    ubrr.Width = 2;
    ubrr.Texts = {std::to_string(u.UBRRMax)};
    TSetterControl baud = Box("USARTBaudRateLabel", 0, BaudRateText(buffer), true, ubrr.Enabled);
    TSetterControl clock = Box("USARTCPUOptionsLabel", 0, chip_.Components.CPU.ClockText(), true, ubrr.Enabled);
    controls.insert(controls.end(), {usbs, ucpol, parity, size, ubrr, baud, clock});
    return controls;
}

void TUSARTSetter::SetByte(TSetterRecord& buffer, int k, uint8_t value) const {
    const TCustomUSART& u = USART();
    buffer.Set(k, value);
    // U2X changes what UBRR means: they are written together.
    if (Has(u.U2X) && k == USARTByte::WriteA) buffer.Set(USARTByte::WriteUBRR, value);
    if (Has(u.U2X) && k == USARTByte::WriteUBRR) buffer.Set(USARTByte::WriteA, value);
    if (u.UCSZSplit && k == USARTByte::WriteB) buffer.Set(USARTByte::WriteC, value);
    if (u.UCSZSplit && k == USARTByte::WriteC) buffer.Set(USARTByte::WriteB, value);
}

void TUSARTSetter::PageChanged(TSetterRecord& buffer, const TSetterRecord&) const {
    TSetterRecord defaults = TSetterRecord::OfLength(RecordLength());
    for (int k : {USARTByte::WriteA, USARTByte::WriteB, USARTByte::WriteC, USARTByte::WriteUBRR}) defaults.Set(k, 1);
    // UBRR keeps its value: only the options are cleared.
    defaults.Set(USARTByte::UBRRL, buffer[USARTByte::UBRRL]);
    defaults.Set(USARTByte::UBRRH, buffer[USARTByte::UBRRH]);
    buffer = defaults;
}

} // namespace zk
