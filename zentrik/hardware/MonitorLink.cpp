#include "MonitorLink.h"

namespace zk {

TMonitorLink::TMonitorLink(IPortIO& port, TMonitorChip& monitor, IMonitorDebugger& debugger)
    : claim_(port), lpt_(port), monitor_(monitor) {
    monitor_.Attach(lpt_, debugger);
}

} // namespace zk
