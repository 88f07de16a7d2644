#pragma once
#include "IOBitsGroup.h"
#include "ResolveContext.h"

#include <string>
#include <vector>

namespace zk {

class TChipReader;
class TGeneratorChipFile;

// The sleep modes: SE and the SM bit group.
class TCustomSM {
public:
    uint8_t Present = 0;
    int32_t SE = -1;
    TIOBitsGroup SM{"SM", 4};
    std::vector<std::string> Names;

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    void Resolve(const TResolveContext& context);

    std::string ModeText(int32_t mode) const;
    int32_t ClampMode(int32_t mode) const;
    TValueList ModeList() const;
};

} // namespace zk
