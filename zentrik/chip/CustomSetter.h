#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TChip;

// Page numbers of the setter dialog.
namespace SetterPage {
constexpr int SP = 0, Timer0 = 1, Timer1 = 2, Timer2 = 3, TIMSK = 4, WDT = 5, ADC = 6, GIMSK = 7, MCUCR = 8,
              AC = 9, SPI = 10, USART = 11, USART0 = 12, USART1 = 13, SFIOR = 14, TWI = 15, Timer3 = 16,
              EI = 17, MCU = 18, Count = 19;
} // namespace SetterPage

// The data bytes of a setter object: byte k (1..N) at index k. Bytes beyond N read 0
// and are never written, so a correction of a short stored record stays inside it.
class TSetterRecord {
public:
    TSetterRecord() = default;
    explicit TSetterRecord(std::vector<uint8_t> data) : data_(std::move(data)) {}
    // N zero bytes: what a page fills before it saves its controls.
    static TSetterRecord OfLength(int length) { return TSetterRecord(std::vector<uint8_t>(length, 0)); }

    int Length() const { return static_cast<int>(data_.size()); }
    uint8_t operator[](int k) const { return k >= 1 && k <= Length() ? data_[k - 1] : 0; }
    bool IsSet(int k) const { return (*this)[k] != 0; }
    void Set(int k, uint8_t value);
    // Replaces byte k by 0 when it is not below Count (a choice beyond its list).
    void LimitChoice(int k, int count);

    const std::vector<uint8_t>& Data() const { return data_; }
    // The bytes Set changed since construction, in order (the write-back of a check).
    const std::vector<int>& Changed() const { return changed_; }

private:
    std::vector<uint8_t> data_;
    std::vector<int> changed_;
};

// An I/O bit (-1 when the chip lacks it) and the record byte that sets it.
struct TSetterBit {
    int32_t Bit;
    int Byte;
};

// "$" + two upper-case hexadecimal digits.
std::string HexByte(uint32_t value);
// Upper-case hexadecimal with as few digits as needed.
std::string HexText(uint32_t value);

// The statement lines a setter makes; r16 is the only working register they use.
class TSetterLines {
public:
    std::vector<std::string> Items;

    void Add(std::string line) { Items.push_back(std::move(line)); }
    // "$VV->r16", "r16->Name".
    void Write(const std::string& name, uint32_t value);
    // Name->r16, "r16 &| $MM", "r16 ! $VV" (left out for 0 when SkipZero), "r16->Name".
    void Update(const std::string& name, uint32_t mask, uint32_t value, bool skipZero);
    // "1->" + a data-direction bit: the pin becomes an output.
    void SetBit(const std::string& bitName) { Add("1->" + bitName); }
    // The preview: the lines joined by "\r\n".
    std::string Text() const;
};

// One control of a setter page as the dialog shows it: the record byte it edits (0 for
// none), its caption, hint and choice texts, and whether it is shown and enabled. A value
// label's hint is its name; a number's one text is its largest value.
struct TSetterControl {
    std::string Name;
    int Byte = 0;
    int Width = 1;              // record bytes the value takes, lowest first
    std::string Caption;
    std::string Hint;
    std::vector<std::string> Texts;
    std::vector<std::string> Comments;   // one per choice, where the choices have them
    bool Checked = false;                // a box whose state is no record byte (the SP end address)
    bool Warning = false;                // a text that warns (an ADC clock out of its range): red
    bool Visible = true;
    bool Enabled = true;
};

// One page of the setter dialog: what a stored record compiles to and how it reads, and
// the page's state as the dialog edits it. The descriptors are read from the chip at
// each call, so a chip change needs no more than UpdateForChip for the captions.
class TCustomSetter {
public:
    TCustomSetter(const TChip& chip, int page, int recordLength)
        : chip_(chip), page_(page), recordLength_(recordLength) {}
    virtual ~TCustomSetter() = default;
    TCustomSetter(const TCustomSetter&) = delete;
    TCustomSetter& operator=(const TCustomSetter&) = delete;

    int Page() const { return page_; }
    int RecordLength() const { return recordLength_; }

    // The chip has the peripheral (the availability check and the tab).
    virtual bool Present() const = 0;
    // The tab is shown after a chip load.
    virtual bool TabVisible() const { return Present(); }
    virtual std::string Caption() const = 0;
    // Replaces choices beyond the chip's lists by 0, in Record.
    virtual void Validate(TSetterRecord& record) const;
    // The lines of Record; raises "This peripherial component..." when absent.
    TSetterLines Compile(TSetterRecord& record) const;
    // The summary of a stored record; the absence text when absent.
    std::string Summary(TSetterRecord& record) const;

    // The dialog's side. The page's controls for its buffer.
    virtual std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const;
    // A control edited: byte K takes Value, and the boxes that go with it follow.
    virtual void SetByte(TSetterRecord& buffer, int k, uint8_t value) const;
    // The buffer when the user selects this page's tab; Object is the edited object's data.
    virtual void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const;
    // The buffer loaded from the edited object's data.
    virtual TSetterRecord Load(const TSetterRecord& object) const;
    // The record OK stores: N bytes, the page's controls' bytes, 0 in every other byte.
    virtual TSetterRecord Save(const TSetterRecord& buffer) const;
    // The lines of the buffer joined by "\r\n" (empty where the page cannot make them).
    std::string Preview(const TSetterRecord& buffer) const;

protected:
    virtual void MakeLines(TSetterRecord& record, TSetterLines& lines) const = 0;
    virtual std::string GetSummary(TSetterRecord& record) const = 0;
    // Pages whose summary has no absent-component check.
    virtual bool SummaryChecksComponent() const { return true; }

    // Chip facts by I/O-bit index; -1 or an unknown index is a bit the chip lacks.
    bool Has(int32_t bit) const;
    uint8_t Mask(int32_t bit) const;
    int Position(int32_t bit) const;             // 0..7, 0 for no bit
    std::string BitName(int32_t bit) const;
    int32_t BitIOAddress(int32_t bit) const;     // -1 for no bit
    bool InRegister(int32_t bit, const TIORegisterRef& reg) const;
    std::string RegisterName(const TIORegisterRef& reg) const;
    std::string RegisterNameAt(int32_t ioAddress) const;   // empty when none there
    // A control of the page, shown when Visible.
    static TSetterControl Box(const std::string& name, int k, const std::string& caption, bool visible = true,
                              bool enabled = true);

    const TChip& chip_;

private:
    int page_;
    int recordLength_;
};

} // namespace zk
