/*
 * Answers the debug host by decoding the record that a statement points at. A private cursor reads
 * through page_, so the project's current page is left alone. Select resolves the page and the
 * offset, and DecodeAt checks a record before decoding it. TraceInfo steps forward from the
 * selected record.
 */
#include "RecordWalk.h"

#include "zentrik/workspace/DB.h"

namespace zk {

TRecordWalk::TRecordWalk(TDB& db) : db_(db) {}

TPg* TRecordWalk::PageOf(const TStatement& statement) const {
    // Statement pages count from 1 and the database's from 0, so page 3 is db_.Page(2); 0 or any
    // page past PageCount gives null.
    return statement.Page >= 1 && statement.Page <= db_.PageCount() ? db_.Page(statement.Page - 1) : nullptr;
}

bool TRecordWalk::Select(const TStatement& statement) {
    page_ = PageOf(statement);
    return page_ && statement.Element >= 0 && DecodeAt(static_cast<uint32_t>(statement.Element));
}

// The pages may have changed since the build: only a sound record is decoded.
bool TRecordWalk::DecodeAt(uint32_t offset) {
    if (!ParseRecord(page_->Algorithm.Used(), offset)) return false;
    cursor_.SetPosition(offset, 0, 0);
    cursor_.Decode();
    return true;
}

bool TRecordWalk::IsStopPoint(const TStatement& statement) {
    return Select(statement) && (cursor_.Flags() & ObjFlag::StopPoint);
}

IDebugHost::TTraceInfo TRecordWalk::TraceInfo(const TStatement& statement) {
    if (!Select(statement)) return {};
    if ((cursor_.Flags() & ObjFlag::Macro) || cursor_.Kind() == ObjKind::Setter) return {true, -1};
    uint32_t offset = static_cast<uint32_t>(statement.Element);
    // Stops when NextOffset gives no further offset or the record there fails the check, and both
    // cases end in empty info.
    while (cursor_.NextOffset(offset) && DecodeAt(offset)) {
        const char kind = cursor_.Kind();
        if ((cursor_.Flags() & ObjFlag::Disabled) || kind == ObjKind::Label || kind == ObjKind::Vertex) continue;
        return {false, static_cast<int32_t>(offset)};
    }
    return {};
}

void TRecordWalk::ShowExecutionPoint(const TStatement& statement, bool) {
    if (PageOf(statement)) db_.SelectPage(statement.Page - 1);
}

} // namespace zk
