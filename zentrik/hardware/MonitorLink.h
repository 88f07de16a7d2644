#pragma once
#include "LPT.h"
#include "MonitorChip.h"

namespace zk {

// One on-chip debugging session on a port: the port claimed for the session, the line
// layer on it and the monitor attached to the line layer and to the debugger.
class TMonitorLink {
public:
    TMonitorLink(IPortIO& port, TMonitorChip& monitor, IMonitorDebugger& debugger);
    ~TMonitorLink() { monitor_.Detach(); }
    TMonitorLink(const TMonitorLink&) = delete;
    TMonitorLink& operator=(const TMonitorLink&) = delete;

    TLPT& Lpt() { return lpt_; }
    TMonitorChip& Monitor() { return monitor_; }
    // The reset pulse: the chip runs from its reset vector to its first stop point, and
    // the next Go sends no resume.
    void Restart() {
        lpt_.ResetTarget();
        monitor_.Reset();
    }

private:
    TPortClaim claim_;
    TLPT lpt_;
    TMonitorChip& monitor_;
};

} // namespace zk
