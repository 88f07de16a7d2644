#pragma once

namespace zk {

// The output type in Zentrik's settings (organisation "Zentrik", native format), read
// clamped: a missing or unreadable value is 0.
int ReadOutputTypeSetting();
void WriteOutputTypeSetting(int type);

} // namespace zk
