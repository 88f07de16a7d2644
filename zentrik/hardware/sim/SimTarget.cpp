#include "SimTarget.h"

#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace zk {

namespace {

constexpr int64_t kResetNs = 20'000'000;

// The 32 bit characters of a pattern, without the blanks between groups.
std::string Bits(const char* pattern) {
    std::string bits;
    for (const char* c = pattern; *c; ++c)
        if (*c != ' ') bits += *c;
    return bits;
}

bool Matches(const std::string& bits, const std::array<uint8_t, 4>& in) {
    for (int i = 0; i < 16; ++i) {
        const bool bit = (in[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
        if ((bits[static_cast<std::size_t>(i)] == '0' && bit) || (bits[static_cast<std::size_t>(i)] == '1' && !bit))
            return false;
    }
    return true;
}

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

const char kStateMagic[] = "ZKSIMCHIP1\n";

} // namespace

TSimTarget::TSimTarget(const TSimChipSpec& chip, TVirtualClock& clock, TSimKnobs knobs)
    : Knobs(knobs), Flash(static_cast<std::size_t>(chip.FlashWords), 0xFFFF),
      EEPROM(static_cast<std::size_t>(chip.EEPROMBytes), 0xFF), chip_(chip),
      times_(DeviceTimes(chip.SignatureWord())), clock_(clock), random_(knobs.Seed),
      pageBuffer_(static_cast<std::size_t>(std::max(chip.PageWords, 1)), 0xFFFF) {
    for (const TSimCell& cell : chip.Cells) Cells.push_back(cell.Factory);
}

// ---------------------------------------------------------------- the port

void TSimTarget::WriteData(uint8_t value) {
    Access();
    data_ = value;
    Lines(value);
}

uint8_t TSimTarget::ReadData() {
    Access();
    ++reads_;
    if (Knobs.WrongReadEvery > 0 && reads_ % static_cast<uint32_t>(Knobs.WrongReadEvery) == 0)
        return static_cast<uint8_t>(data_ ^ 0x01);
    return data_;
}

uint8_t TSimTarget::ReadStatus() {
    Access();
    bool line = Knobs.NoChip ? true : (out_ & 0x80) != 0;
    if (Knobs.InvertingAdapter) line = !line;
    return static_cast<uint8_t>(0x87 | (line ? 0x40 : 0));
}

void TSimTarget::Lines(uint8_t data) {
    const uint8_t at = Knobs.InvertingAdapter ? static_cast<uint8_t>(~data) : data;
    const bool reset = at & 0x01, mosi = at & 0x02, sck = at & 0x04;
    const int64_t now = clock_.NowNs();
    mosi_ = mosi;
    if (reset != reset_) {
        reset_ = reset;
        enabled_ = false;
        bits_ = 0;
        risingSeen_ = false;
        out_ = 0xFF;
        if (!reset) {
            resetAt_ = now;
            missed_ = Knobs.MissedEdgesAfterReset;
        }
    }
    if (sck == sck_) return;
    const int64_t phase = now - sckChangedAt_;
    const bool long_enough = Knobs.TargetClockHz <= 0 || phase * Knobs.TargetClockHz >= 2'000'000'000;
    sck_ = sck;
    sckChangedAt_ = now;
    if (reset) return;
    if (sck) {
        risingSeen_ = long_enough && now - resetAt_ >= kResetNs;
        sampled_ = mosi;
        return;
    }
    if (!risingSeen_ || !long_enough) return;
    risingSeen_ = false;
    ++Edges;
    if (missed_ > 0) {
        --missed_;
        return;
    }
    ClockBit(sampled_);
}

void TSimTarget::ClockBit(bool in) {
    in_ = static_cast<uint8_t>(in_ << 1 | (in ? 1 : 0));
    out_ = static_cast<uint8_t>(out_ << 1 | 1);
    if (++bits_ % 8 == 0) ByteDone();
}

// ---------------------------------------------------------------- instructions

void TSimTarget::ByteDone() {
    const int index = (bits_ / 8 - 1) % 4;
    frame_[static_cast<std::size_t>(index)] = in_;
    if (Knobs.NoChip) {
        // Nobody answers; the log still shows what went down the wires.
        if (index == 3) Log.push_back(frame_);
        return;
    }
    // Before Programming Enable only the enable instruction itself is answered, and only
    // when it starts where the chip's frame starts: that is what being in sync means.
    out_ = enabled_ || (index == 1 && frame_[0] == 0xAC) ? in_ : 0x00;
    if (index == 2 && enabled_) {
        Settle();
        const int32_t address = frame_[1] << 8 | frame_[2];
        switch (frame_[0]) {
        case 0x30: {
            const auto& signature = Knobs.Signature ? *Knobs.Signature : chip_.Signature;
            out_ = (frame_[2] & 3) < 3 ? signature[frame_[2] & 3] : 0xFF;
            break;
        }
        case 0x20:
        case 0x28:
            out_ = Busy() ? PollValue(times_.FlashPoll)
                   : VerifyLocked() ? 0xFF
                                    : FlashByte(address % chip_.FlashWords, frame_[0] == 0x28);
            break;
        case 0xA0:
            if (chip_.EEPROMBytes > 0)
                out_ = Busy() ? PollValue(times_.EEPROMPoll) : VerifyLocked() ? 0xFF : EEPROM[std::size_t(address % chip_.EEPROMBytes)];
            break;
        default:
            if (const TSimBitsInstruction* read = FindInstruction('R', frame_)) out_ = ReadBits(*read);
            break;
        }
    }
    if (index == 3) {
        Log.push_back(frame_);
        Execute();
    }
}

uint8_t TSimTarget::FlashByte(int32_t word, bool high) const {
    uint16_t value = Flash[static_cast<std::size_t>(word)];
    if (word == Knobs.StuckWord) value = static_cast<uint16_t>(value & ~(1u << Knobs.StuckBit));
    return static_cast<uint8_t>(high ? value >> 8 : value);
}

void TSimTarget::SetBusy(const TWriteTime& time) {
    const int64_t fast = int64_t{time.At5VUs} * 250, slow = int64_t{time.MaxUs} * 1000;
    int64_t ns = fast * 2;
    switch (Knobs.Speed) {
    case TSimSpeed::Typical: break;
    case TSimSpeed::Slow: ns = slow; break;
    case TSimSpeed::Fast: ns = fast; break;
    case TSimSpeed::Random: ns = std::uniform_int_distribution<int64_t>(fast, slow)(random_); break;
    }
    busyFrom_ = clock_.NowNs();
    busyUntil_ = busyFrom_ + ns;
}

uint8_t TSimTarget::PollValue(const std::array<uint8_t, 2>& poll) const {
    return poll[clock_.NowNs() - busyFrom_ < (busyUntil_ - busyFrom_) / 2 ? 0 : 1];
}

void TSimTarget::Settle() {
    if (Busy() || pendingCells_.empty()) return;
    Cells = std::move(pendingCells_);
    pendingCells_.clear();
}

bool TSimTarget::Locked() const { return Cell("LB1") == 0; }

bool TSimTarget::VerifyLocked() const { return Cell("LB1") == 0 && Cell("LB2") == 0; }

int32_t TSimTarget::Cell(const std::string& name) const {
    for (std::size_t i = 0; i < chip_.Cells.size(); ++i)
        if (name == chip_.Cells[i].Name) return Cells[i];
    return -1;
}

void TSimTarget::Execute() {
    const std::array<uint8_t, 4> f = frame_;
    if (f[0] == 0xAC && f[1] == 0x53) {
        enabled_ = true;
        return;
    }
    if (!enabled_ || f[0] == 0x30 || f[0] == 0x20 || f[0] == 0x28 || f[0] == 0xA0) return;
    Settle();
    if (Busy()) {
        ++IgnoredWhileBusy;
        return;
    }
    const int32_t address = f[1] << 8 | f[2];
    if (f[0] == 0xAC && (f[1] & 0xE0) == 0x80) {
        std::fill(Flash.begin(), Flash.end(), 0xFFFF);
        if (Cell("EESAVE") != 0) std::fill(EEPROM.begin(), EEPROM.end(), 0xFF);
        for (std::size_t i = 0; i < Cells.size(); ++i)
            if (TSimChipSpec::IsLock(chip_.Cells[i])) Cells[i] = 1;
        SetBusy(times_.Erase);
    } else if (f[0] == 0xAC) {
        if (const TSimBitsInstruction* write = FindInstruction('W', f)) {
            // The cells change when the write is done: until then reads give the old bits.
            pendingCells_ = Cells;
            WriteBits(*write, f);
            std::swap(Cells, pendingCells_);
            SetBusy(times_.Fuse);
        }
    } else if (f[0] == 0x40 || f[0] == 0x48) {
        const bool high = f[0] == 0x48;
        const uint16_t keep = high ? static_cast<uint16_t>(0x00FF | f[3] << 8) : static_cast<uint16_t>(0xFF00 | f[3]);
        if (chip_.PageWords > 0) {
            pageBuffer_[static_cast<std::size_t>(f[2] % chip_.PageWords)] &= keep;
        } else if (!Locked()) {
            Flash[static_cast<std::size_t>(address % chip_.FlashWords)] &= keep;
            SetBusy(times_.Flash);
        }
    } else if (f[0] == 0x4C && chip_.PageWords > 0) {
        if (!Locked()) {
            const int32_t start = address % chip_.FlashWords / chip_.PageWords * chip_.PageWords;
            for (int32_t i = 0; i < chip_.PageWords; ++i)
                Flash[static_cast<std::size_t>(start + i)] &= pageBuffer_[static_cast<std::size_t>(i)];
            SetBusy(times_.Flash);
        }
        std::fill(pageBuffer_.begin(), pageBuffer_.end(), 0xFFFF);
    } else if (f[0] == 0xC0 && chip_.EEPROMBytes > 0 && !Locked()) {
        EEPROM[static_cast<std::size_t>(address % chip_.EEPROMBytes)] = f[3];
        SetBusy(times_.EEPROM);
    }
}

const TSimBitsInstruction* TSimTarget::FindInstruction(char kind, const std::array<uint8_t, 4>& in) const {
    for (const TSimBitsInstruction& instruction : chip_.Instructions)
        if (instruction.Kind == kind && Matches(Bits(instruction.Pattern), in)) return &instruction;
    return nullptr;
}

int32_t TSimTarget::CellOfLetter(char letter) const {
    for (std::size_t cell = 0; cell < chip_.Cells.size(); ++cell)
        if (chip_.Cells[cell].Letter == letter) return static_cast<int32_t>(cell);
    return -1;
}

uint8_t TSimTarget::ReadBits(const TSimBitsInstruction& instruction) const {
    const std::string bits = Bits(instruction.Pattern);
    uint8_t out = 0;
    for (std::size_t i = 24; i < 32; ++i) {
        const int32_t cell = CellOfLetter(bits[i]);
        const bool bit = cell >= 0 ? Cells[static_cast<std::size_t>(cell)] != 0 : bits[i] != '0';
        out = static_cast<uint8_t>(out << 1 | (bit ? 1 : 0));
    }
    return out;
}

void TSimTarget::WriteBits(const TSimBitsInstruction& instruction, const std::array<uint8_t, 4>& in) {
    const std::string bits = Bits(instruction.Pattern);
    for (std::size_t i = 0; i < 32; ++i) {
        const int32_t cell = CellOfLetter(bits[i]);
        if (cell < 0 || TSimChipSpec::IsSerialReadOnly(chip_.Cells[static_cast<std::size_t>(cell)])) continue;
        const uint8_t bit = (in[i / 8] >> (7 - i % 8)) & 1;
        uint8_t& value = Cells[static_cast<std::size_t>(cell)];
        value = TSimChipSpec::IsLock(chip_.Cells[static_cast<std::size_t>(cell)]) ? (value & bit) : bit;
    }
}

int32_t TSimTarget::ReadMemoryByte(const std::string& memory) const {
    for (const TSimBitsInstruction& instruction : chip_.Instructions)
        if (instruction.Kind == 'R' && memory == instruction.Memory) return ReadBits(instruction);
    return -1;
}

// ---------------------------------------------------------------- state file

void TSimTarget::SaveState(TFileGroup& outputs, const std::filesystem::path& file) const {
    std::string bytes = kStateMagic;
    bytes += chip_.Name;
    bytes += '\n';
    PutU32(bytes, static_cast<uint32_t>(Flash.size()));
    for (uint16_t word : Flash) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    PutU32(bytes, static_cast<uint32_t>(EEPROM.size()));
    bytes.append(EEPROM.begin(), EEPROM.end());
    PutU32(bytes, static_cast<uint32_t>(Cells.size()));
    bytes.append(Cells.begin(), Cells.end());
    outputs.Rewrite(file, bytes);
}

void TSimTarget::Complete() {
    if (pendingCells_.empty()) return;
    busyUntil_ = clock_.NowNs();
    Settle();
}

bool TSimTarget::LoadState(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, missing))) return false;
    const std::string bytes = ReadInputFile(file);
    const std::string head = std::string(kStateMagic) + chip_.Name + "\n";
    const auto damaged = [&file]() { return std::runtime_error(file.string() + ": not a state of this simulated chip"); };
    if (bytes.compare(0, head.size(), head) != 0) throw damaged();
    std::size_t at = head.size();
    const auto u32 = [&]() {
        if (at + 4 > bytes.size()) throw damaged();
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[at + std::size_t(i)])) << (8 * i);
        at += 4;
        return value;
    };
    const auto take = [&](std::size_t expected, std::size_t width) {
        if (u32() != expected || at + expected * width > bytes.size()) throw damaged();
        const std::size_t start = at;
        at += expected * width;
        return start;
    };
    std::size_t start = take(Flash.size(), 2);
    std::vector<uint16_t> flash(Flash.size());
    for (std::size_t i = 0; i < flash.size(); ++i)
        flash[i] = uint16_t(uint8_t(bytes[start + 2 * i]) | uint8_t(bytes[start + 2 * i + 1]) << 8);
    start = take(EEPROM.size(), 1);
    std::vector<uint8_t> eeprom(bytes.begin() + long(start), bytes.begin() + long(start + EEPROM.size()));
    start = take(Cells.size(), 1);
    std::vector<uint8_t> cells(bytes.begin() + long(start), bytes.begin() + long(start + Cells.size()));
    if (at != bytes.size()) throw damaged();
    Flash = std::move(flash);
    EEPROM = std::move(eeprom);
    Cells = std::move(cells);
    return true;
}

} // namespace zk
