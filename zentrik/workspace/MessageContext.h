#pragma once
#include "AVRMessages.h"
#include "AlgorithmMessages.h"
#include "common/StatusSink.h"

namespace zk {

// The two message tables of the running program and the sink that shows their texts.
// The application owns one and makes it current; tests build their own.
struct TMessageContext {
    TAlgorithmMessages AlgorithmMessages;
    TAVRMessages AVRMessages;
    IStatusSink* Sink = nullptr;

    // Both tables always speak the same language.
    void SetLanguage(char letter) {
        AlgorithmMessages.SetLanguage(letter);
        AVRMessages.SetLanguage(letter);
    }
};

// The context in force on this thread: the innermost TMessageScope, else an English
// context without a sink.
TMessageContext& CurrentMessages();

// The system beep through the current sink (none without one).
void Beep();

class TMessageScope {
public:
    explicit TMessageScope(TMessageContext& context);
    ~TMessageScope();
    TMessageScope(const TMessageScope&) = delete;
    TMessageScope& operator=(const TMessageScope&) = delete;

private:
    TMessageContext* previous_;
};

} // namespace zk
