#pragma once
#include "LPT.h"
#include "zentrik/chip/MonitorHooks.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk {

class TChip;
class TWComponents;

// A watched stretch of SRAM or EEPROM.
struct TWatchRegion {
    int32_t Address = 0;
    int32_t Length = 0;
};

// What the debugger around the chip model gives the monitor link and takes from it.
class IMonitorDebugger {
public:
    virtual ~IMonitorDebugger() = default;
    // Whether the chip's stack pointer has a high byte at 0x5E.
    virtual bool StackHasHighByte() const = 0;
    // The processor window's stack-pointer limit.
    virtual int32_t StackLimit() const = 0;
    virtual void SetProgramCounter(int32_t word) = 0;
    virtual int32_t CurrentPage() const = 0;
    // The active items of the two watch windows.
    virtual std::vector<TWatchRegion> SRAMWatches() const = 0;
    virtual std::vector<TWatchRegion> EEPROMWatches() const = 0;
    // The EEPROM element the user edited, if any.
    virtual std::optional<TWatchRegion> EditedEEPROM() const = 0;
    virtual void ClearEditedItems() = 0;
};

// The warning about a stop point that got no call.
std::string InactiveStopText(const TInactiveStop& stop);

// On-chip debugging: the calls and relays the compiler plants and the monitor program it
// appends; the command protocol to the monitor on the chip; the copy of the chip's state
// into the chip model at a stop and back.
class TMonitorChip final : public IMonitorHooks {
public:
    // Data addresses the block transfers leave alone: the monitor saves them itself or
    // needs them for the link.
    static constexpr std::array<int32_t, 21> kReservedAddresses = {
        0x00, 0x10, 0x11, 0x12, 0x13, 0x1C, 0x1D, 0x22, 0x23, 0x2A, 0x2D,
        0x37, 0x38, 0x3C, 0x3D, 0x3E, 0x3F, 0x41, 0x5D, 0x5E, 0x5F};
    // The monitor's frame from its lowest byte up: the saved data addresses, then the
    // return address (high, low).
    static constexpr std::array<int32_t, 19> kFrameAddresses = {
        0x38, 0x37, 0x23, 0x22, 0x41, 0x3F, 0x3E, 0x3D, 0x3C, 0x2D,
        0x2A, 0x1D, 0x1C, 0x13, 0x12, 0x11, 0x00, 0x5F, 0x10};
    static constexpr int32_t kFrameBytes = 21;
    static constexpr int32_t kStackLow = 0x5D;
    static constexpr int32_t kStackHigh = 0x5E;
    // The end of what a data-space transfer covers: registers and I/O.
    static constexpr int32_t kIOEnd = 0x60;

    enum TCommand : uint8_t {
        kResume = 0, kSetPointer = 1, kReadData = 2, kWriteData = 3,
        kReadEEPROM = 4, kWriteEEPROM = 5, kSkip = 6
    };

    // The reach of RJMP and RCALL: 2047 words ahead.
    static constexpr int32_t kRelativeReach = 2047;
    // Code between two relays, in words.
    static constexpr int32_t kRelaySpacing = 1024;

    // The compiler's part needs the model alone; the link's part needs Attach first.
    explicit TMonitorChip(TWComponents& model);
    void Attach(IByteLink& link, IMonitorDebugger& debugger) {
        link_ = &link;
        debugger_ = &debugger;
    }
    void Detach() {
        link_ = nullptr;
        debugger_ = nullptr;
    }

    bool JustReset = false;
    int32_t FrameAddress = 0;
    std::vector<TRelayPoint> RelayPoints;
    int32_t LastRelay = 0;
    std::vector<TBreakpointCall> BreakpointCalls;
    bool LongCall = false;
    int32_t MonitorNumber = -1;
    int32_t MonitorEntry = 0;
    int32_t StopElement = 0;
    int32_t StopDocument = 0;
    bool LinkError = false;
    // What went wrong at the last failed read.
    std::string LinkErrorText;
    // Why the last WriteTarget left an edit out, empty when it wrote them all.
    std::string RefusedEdit;
    // Where the monitor images "Monitor<group>.bin" are.
    std::filesystem::path Folder;
    // Stop points that got no call, with the reason.
    std::vector<TInactiveStop> InactiveStops;

    // The message of a refused WDTCR edit.
    static constexpr const char* kWDTCRRefused = "WDTCR is not written on the chip at a stop: the edit is undone";

    // The bytes the monitor may push below its frame while it serves the link, measured
    // from the assembled monitors.
    static int32_t StackBelowFrame();
    // The word address in the image compiled without calls and relays of the code at
    // address of the linked image.
    int32_t PlainAddress(int32_t address) const;

    // The chip reader's part: the long call and the monitor group of the loaded chip.
    void ChipLoaded(const TChip& chip);
    bool HasMonitor() const { return MonitorNumber >= 0; }

    void Clear() override;
    void AddBreakpointCall(int32_t element, int32_t page) override;
    void AddStopWithoutCall(int32_t element, int32_t page, TNoCallReason reason) override;
    void AddRelayJump(bool lastWasTransfer, bool mayRelay) override;
    void Link() override;

    // The chip restarts from its reset vector: the next Go sends no resume.
    void Reset() { JustReset = true; }
    // Resumes the chip and waits for its next stop; false when the user stopped the wait. A
    // failure while resuming sets LinkError, as one of the read does.
    bool Go();
    // The chip's registers, I/O, frame and watched regions into the model. False on a
    // cancel; any other failure sets LinkError and still gives true.
    bool ReadTarget();
    // What the user changed in the model since the last read back into the chip; false on
    // a cancel, other failures pass on.
    bool WriteTarget();

private:
    // Whether the instruction at address skips the next one (CPSE, SBRC, SBRS, SBIC, SBIS).
    bool SkipsNext(int32_t address) const;
    void PlaceImage();
    void LinkRelays();
    void LinkCalls();

    void Send(uint8_t command, uint8_t argument);
    void SetPointer(int32_t address);
    // Reads or writes count bytes from the pointer, in commands of at most 255 bytes.
    void ReadBlock(TCommand command, uint8_t* into, int32_t count);
    void WriteBlock(TCommand command, const uint8_t* from, int32_t count);

    void ReadDataSpace();
    void ReadCPUState();
    void ReadWatches();
    // Writes back the changed bytes of [begin, end) in runs.
    void WriteChangedRuns(int32_t begin, int32_t end);
    void WriteCPUState();
    void WriteEditedEEPROM();

    // The monitor's own addresses: the table's, less those its group leaves alone.
    bool Reserved(int32_t address) const;
    void RefuseUnwritable();
    // The registers whose reading changes the chip (UDR, SPDR, TEMP-sharing 16-bit halves,
    // the ADC result): a stop leaves them alone and the model keeps its value.
    void FindReadSensitive();
    bool Changed(int32_t address) const;
    void Remember(int32_t address);

    TWComponents& model_;
    IByteLink* link_ = nullptr;
    IMonitorDebugger* debugger_ = nullptr;
    // The model's bytes as the last read left them, -1 where nothing was read.
    std::vector<int16_t> lastRead_;
    std::vector<uint8_t> readSensitive_;
};

} // namespace zk
