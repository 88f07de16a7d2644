#pragma once
#include <cstdint>

#include "Debug.h"
#include "zentrik/workspace/Obj.h"

namespace zk {

class TDB;
class TPg;

// The debug host's questions about the algorithm records behind the program words,
// answered from the open project's pages: the stop flag the run loop tests and the
// record Trace Over runs to. A statement names its page by number, 1 for the project's
// first page; page 0, a page the project does not have or an element where no sound
// record starts means no record. A host with menus and an editor derives from it.
class TRecordWalk : public IDebugHost {
public:
    explicit TRecordWalk(TDB& db);

    // The record carries the stop flag.
    bool IsStopPoint(const TStatement& statement) override;
    // A macro or a setter block runs as one step; any other record runs to the next
    // record of its page that is not disabled, a label or a vertex (-1 when none follows).
    TTraceInfo TraceInfo(const TStatement& statement) override;
    // Makes the page holding the execution point the project's current page.
    void ShowExecutionPoint(const TStatement& statement, bool error) override;

private:
    TPg* PageOf(const TStatement& statement) const;
    bool Select(const TStatement& statement);
    bool DecodeAt(uint32_t offset);

    TDB& db_;
    // The page the cursor reads: the lookups leave the project's current page alone.
    TPg* page_ = nullptr;
    TPObj cursor_{&page_};
};

} // namespace zk
