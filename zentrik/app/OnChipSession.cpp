#include "OnChipSession.h"

#include "zentrik/simulator/DbgWatch.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk {

namespace {

void ShowStatus(const std::string& text) {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage(text);
}

} // namespace

TOnChipSession::TOnChipSession(std::unique_ptr<IPortIO> port, TMonitorChip& monitor, TDebug& debug, const TDB& db,
                               TWatchLists watches, bool inverted, std::function<void()> processMessages)
    : port_(std::move(port)), monitor_(monitor), debug_(debug), db_(db), watches_(std::move(watches)),
      link_(*port_, monitor, *this) {
    link_.Lpt().Inverted = inverted;
    link_.Lpt().ProcessMessages = std::move(processMessages);
}

bool TOnChipSession::Exchange(const std::function<bool()>& exchange) {
    try {
        return exchange();
    } catch (const ELPTCancel&) {
        return false;
    } catch (const std::exception& error) {
        ShowStatus(error.what());
        return false;
    }
}

void TOnChipSession::ShowLinkError() const {
    if (monitor_.LinkError) ShowStatus(monitor_.LinkErrorText);
}

void TOnChipSession::ResetTarget() {
    Exchange([this] {
        link_.Lpt().ResetTarget();
        return true;
    });
}

bool TOnChipSession::Go() {
    ShowStatus(kRunningText);
    const bool done = Exchange([this] {
        const bool stopped = monitor_.Go();
        ShowStatus({});
        return stopped;
    });
    if (done) ShowLinkError();
    return done;
}

bool TOnChipSession::WriteTarget() {
    const bool done = Exchange([this] { return monitor_.WriteTarget(); });
    if (!monitor_.RefusedEdit.empty()) ShowStatus(monitor_.RefusedEdit);
    return done;
}

bool TOnChipSession::ReadTarget() {
    const bool done = Exchange([this] { return monitor_.ReadTarget(); });
    if (done) ShowLinkError();
    return done;
}

bool TOnChipSession::StackHasHighByte() const { return debug_.Chip().Components.SP.SPH.Present(); }

int32_t TOnChipSession::StackLimit() const { return static_cast<int32_t>(debug_.CPU().SPLimit); }

void TOnChipSession::SetProgramCounter(int32_t word) { debug_.CPU().PC = static_cast<uint16_t>(word); }

int32_t TOnChipSession::CurrentPage() const {
    for (int i = 0; i < db_.PageCount(); ++i)
        if (db_.Page(i) == db_.CurrentPage()) return i + 1;
    return 0;
}

std::vector<TWatchRegion> TOnChipSession::Regions(TDbgSlot slot) const {
    std::vector<TWatchRegion> regions;
    if (const TDbgWatchList* list = watches_ ? watches_(slot) : nullptr)
        for (const TDbgWatchItem& watch : list->Watches) regions.push_back({watch.Address, watch.Bytes * watch.Count});
    return regions;
}

std::optional<TWatchRegion> TOnChipSession::EditedEEPROM() const {
    const TDbgWatchList* list = watches_ ? watches_(TDbgSlot::EEPROMWatch) : nullptr;
    if (!list || list->EditedAddress < 0) return {};
    return TWatchRegion{list->EditedAddress, list->EditedBytes};
}

void TOnChipSession::ClearEditedItems() {
    for (TDbgSlot slot : {TDbgSlot::SRAMWatch, TDbgSlot::EEPROMWatch})
        if (TDbgWatchList* list = watches_ ? watches_(slot) : nullptr) list->EditedAddress = -1;
}

} // namespace zk
