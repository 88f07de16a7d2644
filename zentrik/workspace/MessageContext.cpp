#include "MessageContext.h"

namespace zk {

namespace {
thread_local TMessageContext* current = nullptr;
}

TMessageContext& CurrentMessages() {
    if (current) return *current;
    thread_local TMessageContext fallback;
    return fallback;
}

void Beep() {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->Beep();
}

TMessageScope::TMessageScope(TMessageContext& context) : previous_(current) { current = &context; }

TMessageScope::~TMessageScope() { current = previous_; }

} // namespace zk
