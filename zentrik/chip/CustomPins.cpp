#include "CustomPins.h"

#include "ChipReader.h"
#include "GeneratorChipFiles.h"
#include "WComponents.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>

namespace zk {

namespace {

constexpr int32_t kMaxPins = 1024;
constexpr int kTextsPerPin = 9;
constexpr int kMaxPinOutputs = 2;
constexpr char kOutputSeparator = '/';

bool IsPortBitName(std::string_view text) {
    return text.size() == 3 && text[0] == 'P' && text[1] >= 'A' && text[1] <= 'G' && text[2] >= '0' && text[2] <= '7';
}

// An output function is named in the programs' own names: "OC1A", never "..." (the end of
// the section read as a function).
bool IsFunctionName(std::string_view text) {
    return !text.empty() && IsNameStartChar(text[0]) && std::all_of(text.begin(), text.end(), IsNameChar);
}

} // namespace

void TCustomPins::Generate(TGeneratorChipFile& generator) {
    generator.SkipToSection("PINS:");
    const std::size_t count = generator.AppendCount();
    std::string previous;
    for (;;) {
        std::string line = generator.ReadLine();
        if (line == "...") break;
        generator.IncrementCount(count);
        if (line.empty()) TGeneratorChipFile::Fail("PinNumberName expected. (Previous is \"" + previous + "\")");
        const std::string name = line;
        generator.AppendString(name);

        line = generator.ReadLine();
        if (line.empty()) TGeneratorChipFile::Fail("Error in PinNumber: " + name);
        if (line[0] == ':') {
            generator.AppendString("");
        } else {
            if (!IsPortBitName(line)) TGeneratorChipFile::Fail("Error in PortBitName: \"" + line + "\"");
            generator.AppendString(line);
            line = generator.ReadLine();
        }

        int inputs = 0;
        if (line == ":in") {
            for (;;) {
                line = generator.ReadLine();
                if (line.empty() || line[0] == ':' || line == "...") break;
                if (inputs == TGeneratorChipFile::kMaxPinInputs)
                    TGeneratorChipFile::Fail("More than six input functions in Pin: " + name);
                generator.AppendString(line);
                ++inputs;
            }
        }
        for (; inputs < TGeneratorChipFile::kMaxPinInputs; ++inputs) generator.AppendString("");

        // One output function, or two that share the pin ("OC2/OC1C" in the chip file).
        std::string outputs;
        for (int n = 0; line == ":out"; ++n) {
            if (n == kMaxPinOutputs) TGeneratorChipFile::Fail("More than two output functions in Pin: " + name);
            const std::string output = generator.ReadLine();
            if (!IsFunctionName(output))
                TGeneratorChipFile::Fail("Error in output function of Pin: " + name);
            outputs += (n ? std::string(1, kOutputSeparator) : "") + output;
            line = generator.ReadLine();
        }
        generator.AppendString(outputs);

        if (line == "...") break;
        if (!line.empty()) TGeneratorChipFile::Fail("Error in Pin: " + name);
        previous = name;
    }
}

void TCustomPins::Load(TChipReader& reader) {
    const int32_t count = reader.ReadCount(kMaxPins, kTextsPerPin);
    Pins.assign(count, TPinRecord());
    for (TPinRecord& pin : Pins) {
        pin.Name = reader.ReadString();
        pin.PortBit = reader.ReadString();
        for (std::string& input : pin.Inputs) input = reader.ReadString();
        pin.Output = reader.ReadString();
        if (const size_t separator = pin.Output.find(kOutputSeparator); separator != std::string::npos) {
            pin.SecondOutput = pin.Output.substr(separator + 1);
            pin.Output.resize(separator);
            if (pin.Output.empty() || pin.SecondOutput.empty() ||
                pin.SecondOutput.find(kOutputSeparator) != std::string::npos)
                TChipReader::Damaged();
        }
        if (pin.PortBit.empty()) continue;
        if (!IsPortBitName(pin.PortBit)) TChipReader::Damaged();
        pin.PortIndex = pin.PortBit[1] - 'A';
        pin.BitNumber = pin.PortBit[2] - '0';
    }
}

bool TCustomPins::HasFunction(int32_t pinIndex, std::string_view name) const {
    if (pinIndex < 0 || pinIndex >= Count()) return false;
    for (const std::string& input : Pins[pinIndex].Inputs)
        if (!input.empty() && input == name) return true;
    return false;
}

int32_t TCustomPins::FindInput(std::string_view name) const {
    int32_t found = -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (HasFunction(i, name)) found = i;
    return found;
}

int32_t TCustomPins::FindOutput(std::string_view name) const {
    int32_t found = -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (!name.empty() && (Pins[i].Output == name || Pins[i].SecondOutput == name)) found = i;
    return found;
}

void TCustomPort::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    const std::string letter(1, Letter);
    Present = 0;
    Bits.fill(TBit());
    PORT = context.RegisterNoCase("PORT" + letter);
    DDR = context.RegisterNoCase("DDR" + letter);
    PIN = context.RegisterNoCase("PIN" + letter);
    Present = PORT.Present() || PIN.Present();
    if (!Present) return;
    for (int n = 0; n < 8; ++n) {
        TBit& bit = Bits[n];
        const std::string digit = std::to_string(n);
        bit.PORT = context.Bit("PORT" + letter + digit);
        bit.DD = context.Bit("DD" + letter + digit);
        bit.PIN = context.Bit("PIN" + letter + digit);
        bit.HasBit = bit.PORT >= 0 || bit.PIN >= 0;
        if (!bit.HasBit) continue;
        const std::string portBit = "P" + letter + digit;
        for (int32_t p = 0; p < pins.Count(); ++p)
            if (pins.Pins[p].PortBit == portBit) bit.Pin = p;
        if (bit.Pin < 0) context.Warn("Can not find Pinout: \"" + portBit + "\"");
    }
}

TCustomPorts::TCustomPorts() {
    for (char letter = 'A'; letter <= 'G'; ++letter) Ports.emplace_back(letter);
}

void TCustomPorts::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    PUDBit = context.Bit("PUD");
    for (TCustomPort& port : Ports) port.Resolve(context, pins);
}

int32_t TCustomPorts::DDRBitOfPin(const TCustomPins& pins, int32_t pinIndex) const {
    if (pinIndex < 0 || pinIndex >= pins.Count()) return -1;
    const TPinRecord& pin = pins.Pins[pinIndex];
    if (pin.PortIndex < 0 || pin.PortIndex >= static_cast<int32_t>(Ports.size()) || pin.BitNumber < 0) return -1;
    const TCustomPort& port = Ports[pin.PortIndex];
    return port.Present ? port.Bits[pin.BitNumber].DD : -1;
}

} // namespace zk
