#pragma once
#include "zentrik/workspace/AlgorithmComponents.h"

#include <QIcon>

namespace zk {

// The tool buttons' pictures, drawn here; Qt derives the disabled look.
QIcon ToolIcon(TComponent button);

} // namespace zk
