#include "MessageExceptions.h"

#include "MessageContext.h"
#include "MessageIndex.h"
#include "common/CodePage.h"
#include "common/SystemErrorText.h"

namespace zk {

namespace {

void Report(const std::string& text) {
    if (IStatusSink* sink = CurrentMessages().Sink) {
        sink->Beep();
        sink->ShowStatusMessage(text);
    }
}

} // namespace

EMessage::EMessage(Table table, int index, const std::string& text)
    : std::runtime_error(text), table_(table), index_(index) {
    Report(text);
}

const std::string& AlgorithmText(int index) { return CurrentMessages().AlgorithmMessages.Messages(index); }
const std::string& AVRText(int index) { return CurrentMessages().AVRMessages.Messages(index); }

std::string LanguageText(const char* english, const char* russian) {
    return CodePage::FromUtf8(CurrentMessages().AVRMessages.Language() == 'R' ? russian : english);
}

std::string OutOfLimitText(int64_t value, int64_t limit) {
    return std::to_string(value) + AVRText(AVRMsg::kOutOfLimit) + std::to_string(limit);
}

std::string AddressRangeText(int64_t value, int64_t lowest, int64_t last) {
    if (value < lowest) return std::to_string(value) + AVRText(AVRMsg::kBelowLowest) + std::to_string(lowest);
    return OutOfLimitText(value, last);
}

std::string ReasonText(const std::error_code& error) {
    return CodePage::FromUtf8(SystemErrorText(error, CurrentMessages().AVRMessages.Language()));
}

std::string FileNameText(const std::filesystem::path& file) { return CodePage::FromUtf8(file.string()); }

ELineMessage CanNotOpenFileMessage(const std::filesystem::path& file, const std::string& reason) {
    return ELineMessage(AlgMsg::kCanNotOpenFile, " \"" + FileNameText(file) + "\". (" + reason + ")");
}

std::string IndexRangeText(int64_t index, const std::string& last) {
    return std::to_string(index) + AVRText(AVRMsg::kCanBeFrom) + last;
}

ELineMessage::ELineMessage(int index, const std::string& appended)
    : EMessage(Table::Algorithm, index, AlgorithmText(index) + appended) {}
ELineMessage::ELineMessage(const std::string& text) : EMessage(Table::None, -1, text) {}
ELineMessage ELineMessage::WithText(const std::string& text) { return ELineMessage(text); }

EAVRMessage::EAVRMessage(int index, const std::string& appended)
    : EMessage(Table::AVR, index, AVRText(index) + appended) {}
EAVRMessage::EAVRMessage(const std::string& text) : EMessage(Table::None, -1, text) {}
EAVRMessage EAVRMessage::WithText(const std::string& text) { return EAVRMessage(text); }

} // namespace zk
