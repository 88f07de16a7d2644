#pragma once
#include "zentrik/workspace/MessageExceptions.h"

#include <cstdint>

namespace zk {

// A relay jump planted in the code for chips without the long call.
struct TRelayPoint {
    int32_t Address = 0;    // word address of the RJMP
    bool Used = false;
};

// The call to the monitor in front of a statement with a stop point.
struct TBreakpointCall {
    int32_t Element = 0;    // the algorithm object
    int32_t Address = 0;    // word address of the call
    int32_t Document = 0;   // its page
};

// Why a stop point got no call.
enum class TNoCallReason {
    AfterSkip,         // the skip before it would skip the call
    InterruptVector,   // the program reaches it through the vector, not through its code
    Setter,            // a setter block is not a statement
    JumpVector         // a call in front would move it, and it may be an entry of a jump table
};

// A stop point without a call: through the monitor the program runs past it.
struct TInactiveStop : TBreakpointCall {
    TNoCallReason Reason = TNoCallReason::AfterSkip;
};

// A call that no relay brings within reach of the monitor.
class ECallOutOfReach : public ELineMessage {
public:
    ECallOutOfReach(int index, const TBreakpointCall& call) : ELineMessage(index), Call(call) {}
    TBreakpointCall Call;
};

// The on-chip monitor's part in a compilation for on-chip debugging: calls in front of
// the statements with stop points, relay jumps for chips without the long call, and the
// monitor program appended at the end.
class IMonitorHooks {
public:
    virtual ~IMonitorHooks() = default;
    // Before a pass.
    virtual void Clear() = 0;
    // Before the code of a statement with a stop point of the object element on page.
    virtual void AddBreakpointCall(int32_t element, int32_t page) = 0;
    // A stop point of the object element on page that gets no call.
    virtual void AddStopWithoutCall(int32_t element, int32_t page, TNoCallReason reason) = 0;
    // After an object, once the next one is known (or at the end). mayRelay: nothing inside
    // the object jumps over its last statement (no condition, no macro) and the next
    // statement is no jump arrow (one of a table entered by index).
    virtual void AddRelayJump(bool lastWasTransfer, bool mayRelay) = 0;
    // At the end of the second pass: places the monitor and resolves every call and
    // relay; raises ECallOutOfReach.
    virtual void Link() = 0;
};

} // namespace zk
