#include "CustomUSARTs.h"

#include "CustomComponents.h"
#include "CustomCPU.h"
#include "CustomPins.h"
#include "WComponents.h"

#include <array>
#include <string_view>

namespace zk {

namespace {

std::string CharacterSizeText(int32_t bits) { return bits == 0 ? "(Reserved)" : std::to_string(bits) + " - bit"; }

std::string ParityText(int32_t kind) {
    static constexpr std::array<std::string_view, 4> kTexts = {"Disabled", "(Reserved)", "Even Parity", "Odd Parity"};
    return std::string(kTexts[kind & 3]);
}

// Whether Name is Base, the suffix and Tail: every register and bit of the chip meets
// each pattern, so the names are compared in place rather than built.
bool IsNamed(std::string_view name, std::string_view base, std::string_view suffix, std::string_view tail = {}) {
    return name.size() == base.size() + suffix.size() + tail.size() && name.starts_with(base) &&
           name.substr(base.size(), suffix.size()) == suffix && name.ends_with(tail);
}

} // namespace

std::array<int32_t*, 20> TCustomUSART::BitFields() {
    return {&UMSEL, &UCPOL, &USBS, &UBRR8, &MPCM, &U2X, &Overrun, &FE, &UPE, &UDRE, &TXC, &RXC,
            &TXB8, &RXB8, &TXEN, &RXEN, &UDRIE, &TXCIE, &RXCIE, &URSEL};
}

void TCustomUSART::ScanNames(const TResolveContext& context) {
    const std::string& s = Suffix;
    Name.clear();
    OverrunName.clear();
    UCSRAName.clear();
    UCSRBName.clear();
    UCSRCName.clear();
    UBRRLName.clear();
    UBRRHName.clear();
    CharacterSizeName.clear();
    SharedUBRRHI = 0;
    UDR = UBRRL = UBRRH = UCSRA = UCSRB = UCSRC = {};
    for (int32_t* bit : BitFields()) *bit = -1;
    TCustomComponents::ClearBitList(UCSZBits);
    TCustomComponents::ClearBitList(UPMBits);

    const auto& registers = context.Model.IORegisters.Items;
    for (int32_t i = 0; i < static_cast<int32_t>(registers.size()); ++i) {
        const std::string& name = registers[i].Name;
        const TIORegisterRef ref = context.RegisterAt(i);
        if (IsNamed(name, "UDR", s)) UDR = ref;
        if (IsNamed(name, "UCR", s)) UCSRB = ref, UCSRBName = name;
        if (IsNamed(name, "USR", s)) UCSRA = ref, UCSRAName = name;
        if (IsNamed(name, "UBRR", s)) UBRRL = ref, UBRRLName = name;
        if (IsNamed(name, "UBRR", s, "L")) UBRRL = ref, UBRRLName = name;
        if (name == "UBRRHI") UBRRH = ref, UBRRHName = name, SharedUBRRHI = !s.empty();
        if (IsNamed(name, "UBRR", s, "H")) UBRRH = ref, UBRRHName = name;
        if (IsNamed(name, "UCSR", s, "A")) UCSRA = ref, UCSRAName = name;
        if (IsNamed(name, "UCSR", s, "B")) UCSRB = ref, UCSRBName = name;
        if (IsNamed(name, "UCSR", s, "C")) UCSRC = ref, UCSRCName = name;
    }
    Present = UDR.Present();
    if (!Present) return;
    for (const TIORegisterRef& ref : {UDR, UBRRL, UBRRH, UCSRA, UCSRB, UCSRC}) context.NoteRegister(ref.Index);
    UBRRMax = UBRRH.Present() ? 4095 : 255;

    const std::array<std::pair<std::string_view, int32_t*>, 6> early = {
        {{"UMSEL", &UMSEL}, {"UCPOL", &UCPOL}, {"USBS", &USBS}, {"MPCM", &MPCM}, {"U2X", &U2X}, {"FE", &FE}}};
    const std::array<std::pair<std::string_view, int32_t*>, 12> late = {{{"UPE", &UPE},
                                                                         {"UDRE", &UDRE},
                                                                         {"TXC", &TXC},
                                                                         {"RXC", &RXC},
                                                                         {"TXB8", &TXB8},
                                                                         {"RXB8", &RXB8},
                                                                         {"TXEN", &TXEN},
                                                                         {"RXEN", &RXEN},
                                                                         {"UDRIE", &UDRIE},
                                                                         {"TXCIE", &TXCIE},
                                                                         {"RXCIE", &RXCIE},
                                                                         {"URSEL", &URSEL}}};
    constexpr std::string_view kDigits = "012";
    const auto& bits = context.Model.IOBits;
    for (int32_t i = 0; i < static_cast<int32_t>(bits.size()); ++i) {
        const std::string& name = bits[i].Name;
        for (int k = 0; k < 3; ++k)
            if (IsNamed(name, "UCSZ", s, kDigits.substr(k, 1))) UCSZBits[k] = i, CharacterSizeName = "UCSZ";
        for (int k = 0; k < 2; ++k)
            if (IsNamed(name, "UPM", s, kDigits.substr(k, 1))) UPMBits[k] = i;
        for (const auto& [base, field] : early)
            if (IsNamed(name, base, s)) *field = i;
        if (IsNamed(name, "UBRR", s, "8")) UBRR8 = i;
        if (IsNamed(name, "OR", s)) Overrun = i, OverrunName = "OR";
        if (IsNamed(name, "DOR", s)) Overrun = i, OverrunName = "DOR";
        // The first USARTs' datasheets name the parity error PE.
        if (IsNamed(name, "PE", s)) UPE = i;
        for (const auto& [base, field] : late)
            if (IsNamed(name, base, s)) *field = i;
        if (IsNamed(name, "CHR9", s)) UCSZBits[0] = i, CharacterSizeName = "CHR9";
    }
    for (int32_t* bit : BitFields()) context.Note(*bit);
    for (int32_t bit : UCSZBits) context.Note(bit);
    for (int32_t bit : UPMBits) context.Note(bit);
    Synchronous = UMSEL >= 0;
    Name = (Synchronous ? "USART" : "UART") + s;
}

void TCustomUSART::Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports) {
    Suffix = std::to_string(Number);
    ScanNames(context);
    if (Number == 0 && !Present) {
        Suffix.clear();
        ScanNames(context);
    }
    if (!Present) return;

    if (!UCSRA.Present()) context.Warn("Can not detect UCSRA in " + Name);
    if (!UCSRB.Present()) context.Warn("Can not detect UCSRB in " + Name);
    if (!UBRRL.Present()) context.Warn("Can not Detect UBRRL in " + Name);
    if (Overrun < 0) context.Warn("Can not detect OR or DOR in " + Name);
    const std::array<std::pair<std::string_view, int32_t>, 10> needed = {{{"FE", FE},
                                                                          {"UDRE", UDRE},
                                                                          {"TXC", TXC},
                                                                          {"RXC", RXC},
                                                                          {"TXB8", TXB8},
                                                                          {"RXB8", RXB8},
                                                                          {"TXEN", TXEN},
                                                                          {"RXEN", RXEN},
                                                                          {"TXCIE", TXCIE},
                                                                          {"RXCIE", RXCIE}}};
    for (const auto& [bitName, bit] : needed)
        if (bit < 0) context.Warn("Can not detect " + std::string(bitName) + " in " + Name);
    if (UBRRH.Present() && UBRR8 < 0) context.Warn("Can not detect UBRR8 in " + Name);
    // URSEL marks the chips whose UBRRH and UCSRC share one data address: check it both ways.
    if (URSEL >= 0 && UBRRH.Address != UCSRC.Address)
        context.Warn("InternalError.\r\njmUBRRH<>jmUCSRC when jURSEL<>-1");
    if (URSEL < 0 && UBRRH.Present() && UBRRH.Address == UCSRC.Address)
        context.Warn("InternalError.\r\nURSEL not found when jmUBRRH<>jmUCSRC");

    BuildCharacterSizes(context);
    BuildParityModes(context);
    FindUCSZSplit(context);
    FindPins(context, pins, ports);
}

void TCustomUSART::BuildCharacterSizes(const TResolveContext& context) {
    UCSZCount = TCustomComponents::CountBitSequence(context, UCSZBits, "Error UCSZ sequence in " + Name);
    CharacterSizes.clear();
    if (UCSZCount == 0) return;
    std::vector<int32_t> sizes(std::size_t(1) << UCSZCount, 0);
    if (UCSZCount == 1) sizes = {8, 9};
    else if (UCSZCount == 3) sizes = {5, 6, 7, 8, 0, 0, 0, 9};
    else context.Warn("Bad UCSZ bits count in " + Name);
    for (int32_t bits : sizes) CharacterSizes.push_back({CharacterSizeText(bits), bits});
}

void TCustomUSART::BuildParityModes(const TResolveContext& context) {
    UPMCount = TCustomComponents::CountBitSequence(context, UPMBits, "Bad UPM sequense in " + Name);
    ParityModes.clear();
    if (UPMCount == 0) return;
    std::vector<int32_t> kinds(std::size_t(1) << UPMCount, 0);
    if (UPMCount == 2) kinds = {0, 1, 2, 3};
    else context.Warn("Bad UPM bit count in " + Name);
    for (int32_t kind : kinds) ParityModes.push_back({ParityText(kind), kind});
}

void TCustomUSART::FindUCSZSplit(const TResolveContext& context) {
    UCSZSplit = 0;
    if (UCSZBits[0] < 0) return;
    const auto inB = [&](int32_t bit) { return UCSRB.Present() && context.Model.BitInRegister(bit, UCSRB.Index); };
    const auto inC = [&](int32_t bit) { return UCSRC.Present() && context.Model.BitInRegister(bit, UCSRC.Index); };
    const bool b0 = inB(UCSZBits[0]);
    const bool c0 = inC(UCSZBits[0]);
    const std::string message = "UCSZ bits not in UCSRB or UCSRC in " + Name;
    if (!b0 && !c0) context.Warn(message);
    for (std::size_t k = 1; k < UCSZBits.size() && UCSZBits[k] >= 0; ++k) {
        const int32_t bit = UCSZBits[k];
        if (!inB(bit) && !inC(bit)) context.Warn(message);
        if ((b0 && !inB(bit)) || (c0 && !inC(bit))) UCSZSplit = 1;
    }
}

void TCustomUSART::FindPins(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports) {
    XCKPin = TXDPin = RXDPin = XCKDDR = -1;
    int32_t xckOutput = -1;
    for (int32_t p = 0; p < pins.Count(); ++p) {
        if (pins.HasFunction(p, "XCK" + Suffix)) XCKPin = p;
        if (pins.HasFunction(p, "RXD" + Suffix)) RXDPin = p;
        if (pins.Pins[p].Output == "TXD" + Suffix) TXDPin = p;
        if (pins.Pins[p].Output == "XCK" + Suffix) xckOutput = p;
    }
    XCKDDR = ports.DDRBitOfPin(pins, XCKPin);
    if (RXDPin < 0) context.Warn("Internal Error.\r\nCan not find pinout \"RXD\" for " + Name);
    if (TXDPin < 0) context.Warn("Internal Error.\r\nCan not find pinout \"TXD\" for " + Name);
    if (XCKPin >= 0 && xckOutput < 0) context.Warn("Internal Error.\r\nCan not find output \"XCK\" for " + Name);
    if (xckOutput >= 0 && XCKPin < 0) context.Warn("Internal Error.\r\nCan not find input \"XCK\" for " + Name);
}

int32_t TCustomUSART::BaudRate(const TCustomCPU& cpu, int32_t ubrr, bool doubleSpeed) const {
    int64_t u = ubrr;
    if (!UBRRH.Present()) u &= 0xFF;
    if (u < 0) return 0;
    const int64_t divider = doubleSpeed && U2X >= 0 ? 8 : 16;
    return static_cast<int32_t>(int64_t{cpu.ClockFrequency} / ((u + 1) * divider));
}

TValueList TCustomUSART::CharacterSizeList() const {
    TValueList list;
    list.Name = CharacterSizeName;
    for (const TCharacterSize& size : CharacterSizes) list.Texts.push_back(size.Text);
    return list;
}

TValueList TCustomUSART::ParityList() const {
    TValueList list;
    for (const TParityMode& mode : ParityModes) list.Texts.push_back(mode.Text);
    return list;
}

TValueList TCustomUSART::StopBitsList() { return {{}, {"1 stop bit", "2 stop bits"}, {}}; }

TValueList TCustomUSART::ClockPolarityList() {
    return {{}, {"Data change on rising edge", "Data change on falling edge"}, {}};
}

void TCustomUSARTs::Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports) {
    Count = 0;
    for (TCustomUSART& usart : USARTs) {
        usart.Resolve(context, pins, ports);
        if (usart.Present) ++Count;
    }
}

} // namespace zk
