#include "CustomSM.h"

#include "ChipReader.h"
#include "GeneratorChipFiles.h"

namespace zk {

namespace {

// Four SM bits at most: 16 modes.
constexpr int32_t kMaxModes = 16;

bool IsModeCount(int32_t count) { return count >= 0 && count <= kMaxModes && (count & (count - 1)) == 0; }

} // namespace

void TCustomSM::Generate(TGeneratorChipFile& generator) {
    generator.SkipToSection("SLEEP MODES:");
    const std::size_t count = generator.AppendCount();
    for (std::string line = generator.ReadLine(); line != "..."; line = generator.ReadLine()) {
        generator.AppendString(line);
        generator.IncrementCount(count);
    }
    if (!IsModeCount(generator.CountAt(count))) TGeneratorChipFile::Fail("Bad count of Sleep Modes");
}

void TCustomSM::Load(TChipReader& reader) {
    const int32_t count = reader.ReadCount(kMaxModes, 1);
    if (!IsModeCount(count)) TChipReader::Damaged();
    Names.assign(count, std::string());
    for (std::string& name : Names) name = reader.ReadString();
}

void TCustomSM::Resolve(const TResolveContext& context) {
    SE = context.Bit("SE");
    Present = SE >= 0;
    SM.Count = 0;
    SM.Bits.clear();
    SM.Registers.clear();
    if (Present && !SM.Resolve(context)) context.Warn("Can not find \"SM\" IO Bits");
}

std::string TCustomSM::ModeText(int32_t mode) const {
    if (mode < 0 || mode >= static_cast<int32_t>(Names.size())) return "Bad SM Value (" + std::to_string(mode) + ")";
    return "SLEEP MODE: " + Names[mode];
}

int32_t TCustomSM::ClampMode(int32_t mode) const {
    return mode >= 0 && mode < static_cast<int32_t>(Names.size()) ? mode : 0;
}

TValueList TCustomSM::ModeList() const {
    TValueList list;
    list.Texts = Names;
    return list;
}

} // namespace zk
