#include "Ui.h"

namespace zk {

const TFileDialogSpec& FileDialogSpec(TFileDialog dialog) {
    static const TFileDialogSpec specs[] = {
        {"Project algorithms (*.alp)|*.alp", "alp", false},
        {"Algorithms (*.alg)|*.alg", "alg", false},
        {"Project algorithms (*.alp)|*.alp", "alp", true},
        {"Algorithms (*.alg)|*.alg", "alg", true},
        {"Metafiles (*.wmf)|*.wmf", "wmf", true},
        {"Base TXT|*.txt", "txt", false},
    };
    return specs[static_cast<int>(dialog)];
}

} // namespace zk
