#include "MonitorChip.h"

#include "common/DataDir.h"
#include "common/FileRead.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/WComponents.h"
#include "zentrik/hardware/MonitorStack.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace zk {

namespace {

constexpr int32_t kMaxBlock = 255;
constexpr uint16_t kRJMP = 0xC000;
constexpr uint16_t kRCALL = 0xD000;
constexpr uint16_t kCALL = 0x940E;
constexpr uint16_t kNOP = 0x0000;

bool IsSkip(uint16_t word) {
    return (word & 0xFC00) == 0x1000 ||                               // CPSE
           (word & 0xFC08) == 0xFC00 ||                               // SBRC, SBRS
           (word & 0xFD00) == 0x9900;                                 // SBIC, SBIS
}

// LDS, STS, JMP, CALL: the next word is an operand.
bool IsTwoWord(uint16_t word) {
    return (word & 0xFC0F) == 0x9000 || (word & 0xFE0C) == 0x940C;
}
// Data registers whose read takes a byte from the peripheral, the 16-bit halves whose read
// goes through the timer's TEMP byte (a program between its two writes would lose its high
// byte; the high half reads TEMP, not itself) and the ADC result, whose low half locks it.
constexpr const char* kReadSensitiveNames[] = {"UDR",    "UDR0",   "UDR1",   "SPDR",   "TCNT1L", "TCNT1H",
                                               "ICR1L",  "ICR1H",  "TCNT3L", "TCNT3H", "ICR3L",  "ICR3H",
                                               "ADCL",   "ADCH"};
constexpr int32_t kWDTCR = 0x41;
// Group 1's link is on port B alone: its monitor leaves port E's slots (UCSR1A and UDR1,
// or TWAR and TWDR, on some of its chips) and the UART alone, and their frame bytes are
// fillers.
constexpr int32_t kGroupLinkOnPortB = 1;
constexpr int32_t kUARTLinkAddresses[] = {0x22, 0x23, 0x2A};

std::string Hex4(int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

} // namespace

std::string InactiveStopText(const TInactiveStop& stop) {
    int reason = AVRMsg::kStopAfterSkip;
    switch (stop.Reason) {
    case TNoCallReason::AfterSkip: break;
    case TNoCallReason::InterruptVector: reason = AVRMsg::kStopOnInterruptLabel; break;
    case TNoCallReason::Setter: reason = AVRMsg::kStopOnSetter; break;
    case TNoCallReason::JumpVector: reason = AVRMsg::kStopOnJumpVector; break;
    }
    return AVRText(AVRMsg::kStopPage) + std::to_string(stop.Document) + AVRText(AVRMsg::kStopOffset) +
           std::to_string(stop.Element) + AVRText(reason);
}

TMonitorChip::TMonitorChip(TWComponents& model) : Folder(DataDirectory()), model_(model) {}

void TMonitorChip::ChipLoaded(const TChip& chip) {
    LongCall = chip.Mnemonics.Find(TMnemonicTable::Operations, "CALL#") != nullptr;
    MonitorNumber = chip.MonitorChipGroup;
}

// ---------------------------------------------------------------- the compiler's part

void TMonitorChip::Clear() {
    RelayPoints.clear();
    BreakpointCalls.clear();
    InactiveStops.clear();
    LastRelay = 0;
}

bool TMonitorChip::SkipsNext(int32_t address) const {
    const TPgm& pgm = model_.Pgm;
    if (address < 0 || address >= static_cast<int32_t>(pgm.Occupied.size()) || !pgm.Occupied[address]) return false;
    return IsSkip(pgm.Words[address]) && !(address > 0 && IsTwoWord(pgm.Words[address - 1]));
}

void TMonitorChip::AddBreakpointCall(int32_t element, int32_t page) {
    TPgm& pgm = model_.Pgm;
    const TBreakpointCall call{element, pgm.PC, page};
    // The skip would land on the call and the statement would always run.
    if (SkipsNext(pgm.PC - 1)) {
        InactiveStops.push_back({call, TNoCallReason::AfterSkip});
        return;
    }
    BreakpointCalls.push_back(call);
    if (LongCall) {
        pgm.AddWord(kCALL, element);
        pgm.AddWord(0x0000, element);
    } else {
        pgm.AddWord(kRCALL, element);
    }
}

void TMonitorChip::AddStopWithoutCall(int32_t element, int32_t page, TNoCallReason reason) {
    InactiveStops.push_back({{element, model_.Pgm.PC, page}, reason});
}

// A relay goes only where nothing can fall into it: after an unconditional transfer that
// no skip before it can step over and that nothing in its object jumps past.
void TMonitorChip::AddRelayJump(bool lastWasTransfer, bool mayRelay) {
    TPgm& pgm = model_.Pgm;
    if (LongCall || !lastWasTransfer || !mayRelay || pgm.PC - LastRelay < kRelaySpacing) return;
    const int32_t transfer = pgm.PC >= 2 && IsTwoWord(pgm.Words[pgm.PC - 2]) ? pgm.PC - 2 : pgm.PC - 1;
    if (SkipsNext(transfer - 1)) return;
    RelayPoints.push_back({pgm.PC, false});
    LastRelay = pgm.PC;
    pgm.AddWord(kRJMP, 0);
}

void TMonitorChip::PlaceImage() {
    TPgm& pgm = model_.Pgm;
    MonitorEntry = pgm.PC;
    const std::filesystem::path file = Folder / ("Monitor" + std::to_string(MonitorNumber) + ".bin");
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadInputBytes(file);
    } catch (const std::system_error& error) {
        throw CanNotOpenFileMessage(file, ReasonText(error.code()));
    }
    const auto words = static_cast<int32_t>(bytes.size() / 2);
    pgm.CheckSpace(words);
    for (int32_t i = 0; i < words; ++i) pgm.AddWord(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8), 0);
}

// From the last relay back: each reaches the monitor or a later relay that does.
void TMonitorChip::LinkRelays() {
    auto& words = model_.Pgm.Words;
    for (auto relay = RelayPoints.rbegin(); relay != RelayPoints.rend(); ++relay) {
        relay->Used = true;
        int32_t d = MonitorEntry - relay->Address - 1;
        if (d > kRelativeReach) {
            d = -1;
            for (auto later = RelayPoints.rbegin(); later != relay; ++later) {
                const int32_t reach = later->Address - relay->Address - 1;
                if (later->Used && reach <= kRelativeReach) {
                    d = reach;
                    break;
                }
            }
        }
        if (d < 0) {
            relay->Used = false;
            words[relay->Address] = kNOP;
        } else {
            words[relay->Address] = static_cast<uint16_t>(kRJMP + d);
        }
    }
}

void TMonitorChip::LinkCalls() {
    auto& words = model_.Pgm.Words;
    for (const TBreakpointCall& call : BreakpointCalls) {
        int32_t d = MonitorEntry - call.Address - 1;
        if (d > kRelativeReach) {
            d = -1;
            for (auto relay = RelayPoints.rbegin(); relay != RelayPoints.rend() && relay->Address > call.Address;
                 ++relay) {
                const int32_t reach = relay->Address - call.Address - 1;
                if (relay->Used && reach < kRelativeReach) {
                    d = reach;
                    break;
                }
            }
        }
        if (d < 0) throw ECallOutOfReach(AlgMsg::kBreakpointVectorTooLong, call);
        words[call.Address] = static_cast<uint16_t>(kRCALL + d);
    }
}

void TMonitorChip::Link() {
    PlaceImage();
    if (LongCall) {
        auto& words = model_.Pgm.Words;
        for (const TBreakpointCall& call : BreakpointCalls) {
            words[call.Address] = static_cast<uint16_t>(kCALL | ((MonitorEntry >> 16) & 1) | ((MonitorEntry >> 17) & 0x1F) << 4);
            words[call.Address + 1] = static_cast<uint16_t>(MonitorEntry);
        }
        return;
    }
    LinkRelays();
    LinkCalls();
}

// ---------------------------------------------------------------- the link

bool TMonitorChip::Reserved(int32_t address) const {
    return std::binary_search(kReservedAddresses.begin(), kReservedAddresses.end(), address) &&
           !(MonitorNumber == kGroupLinkOnPortB && std::ranges::find(kUARTLinkAddresses, address) != std::end(kUARTLinkAddresses));
}

int32_t TMonitorChip::StackBelowFrame() {
    return kMonitorStackDepth - static_cast<int32_t>(kFrameAddresses.size());
}

int32_t TMonitorChip::PlainAddress(int32_t address) const {
    const int32_t callWords = LongCall ? 2 : 1;
    int32_t inserted = 0;
    for (const TBreakpointCall& call : BreakpointCalls)
        if (call.Address < address) inserted += callWords;
    for (const TRelayPoint& relay : RelayPoints)
        if (relay.Address < address) ++inserted;
    return address - inserted;
}

bool TMonitorChip::Changed(int32_t address) const {
    return lastRead_[address] >= 0 && lastRead_[address] != model_.SRAM.Values[address];
}

void TMonitorChip::Remember(int32_t address) { lastRead_[address] = model_.SRAM.Values[address]; }

void TMonitorChip::FindReadSensitive() {
    readSensitive_.assign(model_.SRAM.Values.size(), 0);
    for (const TIORegisterRecord& record : model_.IORegisters.Items) {
        const int32_t address = record.IOAddress + model_.IORegisters.PortsOrg;
        if (address < static_cast<int32_t>(readSensitive_.size()) &&
            std::ranges::find(kReadSensitiveNames, record.Name) != std::end(kReadSensitiveNames))
            readSensitive_[address] = 1;
    }
}

void TMonitorChip::Send(uint8_t command, uint8_t argument) {
    link_->ExchangeByte(command);
    link_->ExchangeByte(argument);
}

void TMonitorChip::SetPointer(int32_t address) {
    Send(kSetPointer, static_cast<uint8_t>(address));
    link_->ExchangeByte(static_cast<uint8_t>(address >> 8));
}

void TMonitorChip::ReadBlock(TCommand command, uint8_t* into, int32_t count) {
    while (count > 0) {
        const int32_t n = std::min(count, kMaxBlock);
        Send(command, static_cast<uint8_t>(n));
        for (int32_t i = 0; i < n; ++i) *into++ = link_->ExchangeByte(0);
        count -= n;
    }
}

void TMonitorChip::WriteBlock(TCommand command, const uint8_t* from, int32_t count) {
    while (count > 0) {
        const int32_t n = std::min(count, kMaxBlock);
        Send(command, static_cast<uint8_t>(n));
        for (int32_t i = 0; i < n; ++i) link_->ExchangeByte(*from++);
        count -= n;
    }
}

// Runs of readable addresses, the reserved ones and the read-sensitive ones jumped over
// with a skip. The stack pointer is read with its neighbours.
void TMonitorChip::ReadDataSpace() {
    FindReadSensitive();
    const int32_t end = std::min<int32_t>(kIOEnd, static_cast<int32_t>(model_.SRAM.Values.size()));
    const auto readable = [&](int32_t address) {
        return (!Reserved(address) || address == kStackLow || address == kStackHigh) && !readSensitive_[address];
    };
    int32_t cursor = 0;
    SetPointer(0);
    for (;;) {
        int32_t skip = 0;
        while (cursor < end && !readable(cursor)) {
            Remember(cursor);
            ++cursor;
            ++skip;
        }
        Send(kSkip, static_cast<uint8_t>(skip));
        if (cursor >= end) return;
        int32_t run = 0;
        while (cursor + run < end && readable(cursor + run)) ++run;
        ReadBlock(kReadData, &model_.SRAM.Values[cursor], run);
        for (int32_t i = 0; i < run; ++i) Remember(cursor + i);
        cursor += run;
    }
}

void TMonitorChip::ReadCPUState() {
    auto& data = model_.SRAM.Values;
    const bool high = debugger_->StackHasHighByte();
    FrameAddress = data[kStackLow] + (high ? 256 * data[kStackHigh] : 0) + 1;
    SetPointer(FrameAddress);
    std::array<uint8_t, kFrameBytes> frame{};
    ReadBlock(kReadData, frame.data(), kFrameBytes);
    for (size_t i = 0; i < kFrameAddresses.size(); ++i) {
        if (Reserved(kFrameAddresses[i])) data[kFrameAddresses[i]] = frame[i];
        Remember(kFrameAddresses[i]);
    }
    const int32_t returnAddress = frame[19] * 256 + frame[20];
    const int32_t pc = returnAddress - 1 - (LongCall ? 1 : 0);
    debugger_->SetProgramCounter(pc);

    const int32_t stack = FrameAddress + 20;
    data[kStackLow] = static_cast<uint8_t>(stack);
    if (high) data[kStackHigh] = static_cast<uint8_t>(stack >> 8);
    Remember(kStackLow);
    Remember(kStackHigh);

    StopElement = 0;
    StopDocument = debugger_->CurrentPage();
    const auto call = std::ranges::find(BreakpointCalls, pc, &TBreakpointCall::Address);
    if (call != BreakpointCalls.end()) {
        StopElement = call->Element;
        StopDocument = call->Document;
    }

    // The monitor's own pushes and calls while it serves the link go below its frame.
    const int32_t lowest = FrameAddress - StackBelowFrame();
    const int32_t limit = debugger_->StackLimit();
    if (lowest <= limit)
        throw ELineMessage::WithText(AlgorithmText(AlgMsg::kStackPointer) + "#h" + Hex4(lowest) +
                                     AlgorithmText(AlgMsg::kLessThanLimit) + " (#h" + Hex4(limit) + ")");
}

// Registers and I/O below 0x60 come from the stop's frame and the data-space read, never
// from a live read (which would show the monitor's own registers); read-sensitive registers
// keep the model's value.
void TMonitorChip::ReadWatches() {
    auto& data = model_.SRAM.Values;
    const auto size = static_cast<int32_t>(data.size());
    for (const TWatchRegion& region : debugger_->SRAMWatches()) {
        const int32_t end = std::min(region.Address + region.Length, size);
        int32_t address = std::max(region.Address, kIOEnd);
        while (address < end) {
            if (readSensitive_[address]) {
                Remember(address++);
                continue;
            }
            int32_t run = 0;
            while (address + run < end && !readSensitive_[address + run]) ++run;
            SetPointer(address);
            ReadBlock(kReadData, &data[address], run);
            for (int32_t i = 0; i < run; ++i) Remember(address + i);
            address += run;
        }
    }
    auto& eeprom = model_.EEPROM.Values;
    const auto eepromSize = static_cast<int32_t>(eeprom.size());
    for (const TWatchRegion& region : debugger_->EEPROMWatches()) {
        const int32_t length = std::min(region.Length, eepromSize - region.Address);
        if (region.Address < 0 || length <= 0) continue;
        SetPointer(region.Address);
        ReadBlock(kReadEEPROM, &eeprom[region.Address], length);
    }
}

bool TMonitorChip::ReadTarget() {
    if (!link_ || !debugger_) throw std::logic_error("the monitor link is not attached");
    LinkError = false;
    LinkErrorText.clear();
    lastRead_.assign(model_.SRAM.Values.size(), -1);
    try {
        ReadDataSpace();
        ReadCPUState();
        ReadWatches();
        JustReset = false;
        debugger_->ClearEditedItems();
        return true;
    } catch (const ELPTCancel&) {
        return false;
    } catch (const std::exception& e) {
        LinkError = true;
        LinkErrorText = e.what();
        return true;
    }
}

// Only what the user changed goes back: a rewrite of an unchanged register would clear
// pending write-one-to-clear flags or send a byte through UDR.
void TMonitorChip::WriteChangedRuns(int32_t begin, int32_t end) {
    const auto writable = [&](int32_t a) { return a < end && Changed(a) && !(a < kIOEnd && Reserved(a)); };
    int32_t address = begin;
    while (address < end) {
        if (!writable(address)) {
            ++address;
            continue;
        }
        int32_t run = 0;
        while (writable(address + run)) ++run;
        SetPointer(address);
        WriteBlock(kWriteData, &model_.SRAM.Values[address], run);
        address += run;
    }
}

// The monitor never writes WDTCR back: an edit of it is undone here and reported.
void TMonitorChip::RefuseUnwritable() {
    RefusedEdit.clear();
    if (!Changed(kWDTCR)) return;
    model_.SRAM.Values[kWDTCR] = static_cast<uint8_t>(lastRead_[kWDTCR]);
    RefusedEdit = kWDTCRRefused;
}

void TMonitorChip::WriteCPUState() {
    if (std::ranges::none_of(kFrameAddresses, [&](int32_t a) { return Reserved(a) && Changed(a); })) return;
    std::array<uint8_t, kFrameAddresses.size()> frame{};
    for (size_t i = 0; i < kFrameAddresses.size(); ++i) frame[i] = model_.SRAM.Values[kFrameAddresses[i]];
    SetPointer(FrameAddress);
    WriteBlock(kWriteData, frame.data(), static_cast<int32_t>(frame.size()));
}

void TMonitorChip::WriteEditedEEPROM() {
    const std::optional<TWatchRegion> edited = debugger_->EditedEEPROM();
    if (!edited) return;
    const auto& eeprom = model_.EEPROM.Values;
    const int32_t length = std::min(edited->Length, static_cast<int32_t>(eeprom.size()) - edited->Address);
    if (edited->Address < 0 || length <= 0) return;
    SetPointer(edited->Address);
    WriteBlock(kWriteEEPROM, &eeprom[edited->Address], length);
}

bool TMonitorChip::WriteTarget() {
    if (!link_ || !debugger_) throw std::logic_error("the monitor link is not attached");
    if (lastRead_.size() != model_.SRAM.Values.size()) lastRead_.assign(model_.SRAM.Values.size(), -1);
    try {
        RefuseUnwritable();
        WriteChangedRuns(0, kIOEnd);
        WriteCPUState();
        WriteChangedRuns(kIOEnd, static_cast<int32_t>(model_.SRAM.Values.size()));
        WriteEditedEEPROM();
        return true;
    } catch (const ELPTCancel&) {
        return false;
    }
}

bool TMonitorChip::Go() {
    if (!link_) throw std::logic_error("the monitor link is not attached");
    if (!JustReset) {
        try {
            Send(kResume, 0);
        } catch (const ELPTCancel&) {
            throw;
        } catch (const std::exception& e) {
            // Failing on its way out of the monitor is an error stop, as a failed read is.
            LinkError = true;
            LinkErrorText = e.what();
            return true;
        }
    }
    return ReadTarget();
}

} // namespace zk
