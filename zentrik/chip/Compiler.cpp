#include "Compiler.h"

#include "AVRDataTable.h"
#include "Abort.h"
#include "Chip.h"
#include "common/CodePage.h"
#include "common/DataDir.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "common/FreshMemory.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/Web.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <system_error>

namespace zk {

namespace {

using namespace AVRMsg;

constexpr uint16_t kRETI = 0x9518;
constexpr uint16_t kRJMP = 0xC000;
constexpr uint16_t kJMP = 0x940C;
constexpr int32_t kNoObject = -1;

std::string Percent(int64_t part, int64_t whole) { return std::to_string(whole > 0 ? part * 100 / whole : 0); }

} // namespace

TCompiler::TCompiler(TChip& chip, TDB& db, TXStr& scanner, TExpression& expression, TAVRDataTable& dataTable,
                     TWeb& web, ICompilerHost& host)
    : chip_(chip), model_(chip.Model), db_(db), scanner_(scanner), expression_(expression), dataTable_(dataTable),
      web_(web), host_(host), cliche_(chip.Model, chip.Mnemonics, scanner, expression),
      macro_(cliche_, chip.Model, scanner), dataLine_(scanner, expression), cursor_(db.CurrentPageVar()) {
    expression_.SetNameCallback(model_.ReferenceCallback(scanner_));
}

TCompiler::~TCompiler() {
    if (model_.Labels == this) model_.Labels = nullptr;
}

void TCompiler::SetEEMacroOptions(bool waitEEWEBefore, bool lockGlobalInterrupt) {
    eeOptions_.WaitEEWEBefore = waitEEWEBefore;
    eeOptions_.LockGlobalInterrupt = lockGlobalInterrupt;
}

// ---------------------------------------------------------------- labels for the names

int32_t TCompiler::LabelCount() const { return static_cast<int32_t>(web_.Targets.size()); }
std::string_view TCompiler::LabelName(int32_t index) const { return web_.Targets.at(static_cast<std::size_t>(index)).Text; }
int32_t TCompiler::FindLabel(std::string_view name) const { return labelIndex_.Find(name); }
int32_t TCompiler::LabelAddress(int32_t index) const {
    return web_.Targets.at(static_cast<std::size_t>(index)).ProgramAddress;
}

// ---------------------------------------------------------------- the whole compilation

void TCompiler::CheckChip() {
    if (chip_.Name.empty() && (!host_.SelectChip() || chip_.Name.empty()))
        throw ELineMessage(AlgMsg::kCompileCanceled);
}

bool TCompiler::Compile(bool forMonitor) {
    if (!db_.NeedsCompile(forMonitor))
        return false;
    lastError_ = {};
    activeMonitor_ = forMonitor ? monitor_ : nullptr;
    // No image replaces a file the compile reads (a Load: file, a character table).
    const TInputRun run(db_.PageFileName(0));
    try {
        CheckChip();
        host_.Progress(0);
        model_.Labels = this;
        eeOptions_.HasEEMWE = chip_.Components.EEPROM.EEMWE >= 0;
        macro_.SetOptions(eeOptions_);
        pass_ = 0;
        expression_.SetCompilerPass(0);
        RunPass();
        host_.Progress(50);
        pass_ = 1;
        expression_.SetCompilerPass(1);
        RunPass();
        WriteImages();
        host_.SetStackLimit(model_.SRAM.VariablesEnd);
        if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage("");
        BuildResultText();
        db_.CompiledFor = forMonitor ? 2 : 1;
    } catch (const EAbort&) {
        expression_.SetCompilerPass(1);
        db_.CompiledFor = 0;
        host_.Progress(100);
        throw;
    } catch (const std::exception& error) {
        if (lastError_.Message.empty()) RecordError(error.what(), false);
        expression_.SetCompilerPass(1);
        db_.CompiledFor = 0;
        host_.Progress(100);
        throw EAbort();
    }
    expression_.SetCompilerPass(1);
    host_.Progress(100);
    return true;
}

// Both images or neither: a program image beside the EEPROM image of an older build
// would load a mismatched pair. No image may replace a page of the project, nor be open
// to whom the page is closed.
void TCompiler::WriteImages() {
    const std::filesystem::path firstPage = db_.PageFileName(0);
    TFileGroup images(ModeWithin(firstPage));
    db_.KeepPages(images);
    model_.Pgm.SaveImage(firstPage, outputType_, &images);
    model_.EEPROM.SaveImage(firstPage, outputType_, &images);
    images.Commit();
}

void TCompiler::BuildResultText() {
    const int64_t program = model_.Pgm.ProgramSize;
    const int64_t highest = model_.Pgm.Highest;
    resultText_ = AVRText(kProgramSize) + std::to_string(highest + 1) + AVRText(kWordsFree) +
                  std::to_string(program - highest - 1) + AVRText(kWords) + "( " +
                  Percent(program - highest - 1, program) + " % ).\r\n\r\n";
    const int64_t eeprom = model_.EEPROM.EEPROMSize;
    if (eeprom > 0) {
        const int64_t used = int64_t{model_.EEPROM.DeclaredEnd} + 1;
        resultText_ += AVRText(kEEPROMDataSize) + std::to_string(used) + AVRText(kBytesFree) +
                       std::to_string(eeprom - used) + AVRText(kBytes) + "( " + Percent(eeprom - used, eeprom) +
                       " % ).\r\n\r\n";
    }
    const int64_t org = model_.SRAM.SRAMOrg;
    const int64_t size = model_.SRAM.SRAMSize;
    if (org < size) {
        const int64_t next = model_.SRAM.VariablesEnd;
        resultText_ += AVRText(kSRAMDataSize) + std::to_string(next - org) + AVRText(kBytesFree) +
                       std::to_string(size - next) + AVRText(kBytes) + "( " + Percent(size - next, size - org) +
                       " % ).";
    }
    const std::string misnamed = MisnamedJumpsText();
    if (!misnamed.empty()) resultText_ += (resultText_.ends_with("\r\n") ? "" : "\r\n\r\n") + misnamed;
}

// Where an arrow ends decides where it jumps, whatever its own link name says: each arrow
// that went to a label of another name, by page and row (counted from 1), with both names.
// A condition without an arrow goes by its link, whatever stands at its box's edge.
std::string TCompiler::MisnamedJumpsText() const {
    const std::filesystem::path folder = std::filesystem::path(db_.PageFileName(0)).parent_path();
    std::string lines;
    for (std::size_t i = 0; i < web_.Branches.size(); ++i) {
        const TWebBranch& branch = web_.Branches[i];
        if (i >= wentToTarget_.size() || !wentToTarget_[i] || branch.Link.empty()) continue;
        const auto target = static_cast<std::size_t>(branch.Target);
        // The link may give the label's name or its whole text (an address before the name,
        // letters that make no name).
        const std::string& label = targetTexts_.at(target);
        if (EqualNoCase(branch.Link, web_.Targets.at(target).Text) || EqualNoCase(branch.Link, label)) continue;
        const std::string page =
            branch.Page ? std::filesystem::path(branch.Page->FileName).lexically_proximate(folder).string() : "";
        lines += "\r\n" + CodePage::FromUtf8(page) + AVRText(kRow) + std::to_string(branch.Row + 1) + ": \"" +
                 branch.Link + AVRText(kLeadsTo) + label + "\".";
    }
    return lines.empty() ? lines : AVRText(kMisnamedJumps) + lines;
}

void TCompiler::RecordError(const std::string& message, bool inPass) {
    lastError_ = {};
    lastError_.Message = message;
    if (!inPass)
        return;
    TPg* page = db_.CurrentPage();
    lastError_.Page = page;
    lastError_.PageFile = page ? page->FileName : std::string();
    lastError_.AlgorithmView = algorithmView_;
    lastError_.LinkError = linkError_;
    lastError_.Caret = scanner_.Position() + 1;
    if (!algorithmView_ || !page || page->Algorithm.Size() == 0)
        return;
    lastError_.ObjectOffset = static_cast<int32_t>(cursor_.Offset());
    // The object's number counts the records before it on its page.
    int32_t number = 1;
    for (uint32_t at = 0; at < cursor_.Offset() && cursor_.NextOffset(at);) ++number;
    lastError_.ObjectNumber = number;
}

int TCompiler::PageIndex(const TPg* page) const {
    for (int i = 0; i < db_.PageCount(); ++i)
        if (db_.Page(i) == page) return i;
    return -1;
}

void TCompiler::MakeCurrent(TPg* page) {
    const int index = PageIndex(page);
    db_.SelectPage(index);
    model_.Pgm.CurrentPage = index + 1;
}

// ---------------------------------------------------------------- a pass

void TCompiler::RunPass() {
    TPg* remembered = db_.CurrentPage();
    MakeCurrent(db_.Page(0));
    try {
        ResetPass();
        objectCounter_ = 0;
        // A relay after a transfer waits for the next statement: a jump arrow there may be
        // an entry of a table that a computed jump enters by index.
        bool lastWasTransfer = false;
        bool mayRelay = false;
        while (NextStatement()) {
            if (objectFlags_ & ObjFlag::Disabled)
                continue;
            if (activeMonitor_)
                activeMonitor_->AddRelayJump(lastWasTransfer, mayRelay && !JumpComesNext());
            cliche_.Clear();
            cliche_.SetElementRef(static_cast<int32_t>(cursor_.Offset()));
            CompileObject();
            lastWasTransfer = cliche_.IsJumpOrReturn();
            mayRelay = cursor_.Kind() != ObjKind::Condition && !(objectFlags_ & ObjFlag::Macro);
            // Both passes must place every object's words at the same addresses.
            if (pass_ == 0) {
                objectEnds_.push_back(model_.Pgm.PC);
            } else if (objectCounter_ >= objectEnds_.size() || objectEnds_[objectCounter_] != model_.Pgm.PC) {
                scanner_.SetPosition(0);
                throw EAVRMessage::WithText(
                    LanguageText("Phase error: the code of this object changed its size between the passes",
                                 "Ошибка фазы: код этого объекта изменил свой размер между проходами"));
            }
            ++objectCounter_;
        }
        if (pass_ == 1 && objectCounter_ != objectEnds_.size())
            throw EAVRMessage::WithText(LanguageText("Phase error: the pages changed between the passes",
                                                     "Ошибка фазы: страницы изменились между проходами"));
        if (activeMonitor_) activeMonitor_->AddRelayJump(lastWasTransfer, mayRelay);
        LinkMonitor();
        MakeCurrent(remembered);
    } catch (const EAbort&) {
        // A silent abort (an empty macro statement) ends the command without a place.
        throw;
    } catch (const std::exception& error) {
        const EMessage* message = dynamic_cast<const EMessage*>(&error);
        if (message && message->Column() >= 0) scanner_.SetPosition(message->Column());
        RecordError(error.what(), true);
        host_.ShowErrorObject(lastError_);
        throw EAbort();
    }
}

void TCompiler::ResetPass() {
    nameBufferUsed_ = 0;
    includes_.clear();
    pageOpened_ = true;
    linkError_ = false;
    model_.Reset();
    if (pass_ == 0) {
        objectEnds_.clear();
        CollectLabels();
    }
    section_ = 'W';
    algorithmView_ = false;
    dataTable_.DeclareAll();
    algorithmView_ = true;
    FillVectorTable();
    MakeCurrent(db_.Page(0));
    targetCounter_ = 0;
    branchCounter_ = -1;
    interruptVectors_.clear();
    includes_.clear();
    pageOpened_ = true;
    if (activeMonitor_) activeMonitor_->Clear();
}

void TCompiler::AddBreakpointCall() {
    if (activeMonitor_ && (objectFlags_ & ObjFlag::StopPoint))
        activeMonitor_->AddBreakpointCall(static_cast<int32_t>(cursor_.Offset()), model_.Pgm.CurrentPage);
}

void TCompiler::AddStopWithoutCall(TNoCallReason reason) {
    if (activeMonitor_ && (objectFlags_ & ObjFlag::StopPoint))
        activeMonitor_->AddStopWithoutCall(static_cast<int32_t>(cursor_.Offset()), model_.Pgm.CurrentPage, reason);
}

// A call out of reach shows its own object.
void TCompiler::LinkMonitor() {
    if (!activeMonitor_) return;
    try {
        activeMonitor_->Link();
    } catch (const ECallOutOfReach& error) {
        MakeCurrent(db_.Page(error.Call.Document - 1));
        cursor_.SetPosition(static_cast<uint32_t>(error.Call.Element), 0, 0);
        cursor_.Decode();
        scanner_.SetPosition(0);
        throw;
    }
}

void TCompiler::CollectLabels() {
    collecting_ = true;
    dataTable_.ClearPages();
    dataTable_.AddCurrentPage();
    model_.InterruptLabelsUsed = false;
    web_.Targets.clear();
    targetTexts_.clear();
    labelIndex_.clear();
    web_.Branches.clear();
    std::size_t objects = 0;
    while (NextStatement()) {
        const char kind = cursor_.Kind();
        if (objectFlags_ & ObjFlag::Disabled)
            continue;
        ++objects;
        TPg* page = db_.CurrentPage();
        if (TWeb::IsBranchKind(kind)) {
            web_.Branches.push_back(TWeb::BranchAt(page, cursor_));
        } else if (TWeb::IsTargetKind(kind)) {
            TWebTarget target = TWeb::TargetAt(page, cursor_);
            targetTexts_.push_back(target.Text);
            scanner_.SetLine(target.Text);
            if (scanner_.GetNumber()) scanner_.SkipBlanks();
            const bool interrupt = scanner_.MatchTextCI("I:") || (cursor_.Flags() & ObjFlag::Macro);
            if (interrupt) model_.InterruptLabelsUsed = true;
            // An interrupt label names a vector, not a label: its name is the vector's
            // (and the enable bit's), so it declares nothing.
            target.Text = !interrupt && scanner_.SkipBlanks()
                              ? TXStr::NameOf(scanner_.Line().substr(static_cast<std::size_t>(scanner_.Position())))
                              : "";
            if (!target.Text.empty()) model_.CheckNewName(scanner_, false);
            target.ProgramAddress = 0;
            labelIndex_.Add(target.Text, static_cast<int32_t>(web_.Targets.size()));
            web_.Targets.push_back(std::move(target));
        }
    }
    web_.ResolveBranches();
    wentToTarget_.assign(web_.Branches.size(), false);
    // The first pass notes an end per object: a list grown step by step would take
    // fresh memory at each step.
    ReserveFresh(objectEnds_, objects);
    collecting_ = false;
    MakeCurrent(db_.Page(0));
}

void TCompiler::PutWord(int32_t address, uint16_t word, int32_t elementRef) {
    TPgm& pgm = model_.Pgm;
    if (address < 0 || address >= pgm.ProgramSize)
        throw EAVRMessage(kProgramAddress, OutOfLimitText(address, pgm.ProgramSize - 1));
    pgm.Place(address, word, elementRef);
}

void TCompiler::PutJmp(int32_t address, int32_t target, int32_t elementRef) {
    const auto t = static_cast<uint32_t>(target);
    PutWord(address, static_cast<uint16_t>(kJMP | ((t >> 16) & 1) | (((t >> 17) & 0x1F) << 4)), elementRef);
    PutWord(address + 1, static_cast<uint16_t>(t & 0xFFFF), elementRef);
}

// RETI in every vector, then a jump from address 0 over the table. A chip of an unknown
// family gets no table; its interrupt labels are refused.
void TCompiler::FillVectorTable() {
    TPgm& pgm = model_.Pgm;
    pgm.CurrentPage = 0;   // no record makes these words
    if (!model_.InterruptLabelsUsed || (chip_.Family != 1 && chip_.Family != 2))
        return;
    const int32_t end = model_.VectorTableEnd;
    const int32_t jumpSize = chip_.Family == 1 ? 1 : 2;
    pgm.PC = jumpSize;
    while (pgm.PC < end) pgm.AddWord(kRETI, kNoObject);
    if (chip_.Family == 1) {
        PutWord(0, static_cast<uint16_t>(kRJMP + ((end - 1) & 0xFFF)), kNoObject);
    } else {
        PutJmp(0, end, kNoObject);
    }
    pgm.PC = std::max(end, jumpSize);
}

// ---------------------------------------------------------------- walking the objects

bool TCompiler::NextObject() {
    if (!StepObject()) return false;
    objectFlags_ = cursor_.Flags();
    objectText_ = cursor_.TextView();
    return true;
}

bool TCompiler::StepObject() {
    TPg* page = db_.CurrentPage();
    if (pageOpened_) {
        pageOpened_ = false;
        if (page && page->Algorithm.Size() > 0) {
            cursor_.SetPosition(0, 0, 0);
            cursor_.Decode();
            return true;
        }
    } else if (cursor_.NextObject()) {
        return true;
    }
    while (!includes_.empty()) {
        const TIncludeEntry entry = includes_.back();
        includes_.pop_back();
        MakeCurrent(entry.Page);
        cursor_.SetPosition(entry.Offset, entry.Row, entry.Column);
        cursor_.Decode();
        if (cursor_.NextObject()) return true;
    }
    return false;
}

bool TCompiler::NextStatement() {
    while (NextObject())
        if (!CompileInclude()) return true;
    return false;
}

// A relay in front of a label that a table entry follows would take the entry's place.
bool TCompiler::JumpComesNext() const {
    TPObj ahead = cursor_;
    do {
        if (ahead.Flags() & ObjFlag::Disabled) continue;
        if (ahead.Kind() == ObjKind::Jump) return true;
        if (ahead.Kind() != ObjKind::Label && ahead.Kind() != ObjKind::Vertex) return false;
    } while (ahead.NextObject());
    return false;
}

// A file a page names ("Compile:", "Load:") is joined to the project's folder, ".." and
// absolute names included, and found as the project's pages are: the exact name first,
// then one that differs from it only in case, as pages written elsewhere spell it; in the
// letters of the name first, then in its bytes. A name without extension gets Extension.
std::filesystem::path TCompiler::ProjectFile(const std::string& name, const char* extension) const {
    std::filesystem::path first;
    for (std::string portable : FileNameSpellings(name)) {
        std::replace(portable.begin(), portable.end(), '\\', '/');
        std::filesystem::path file = std::filesystem::path(db_.PageFileName(0)).parent_path() / portable;
        if (file.extension().empty()) file += extension;
        if (auto found = FindFileNoCase(file.parent_path(), file.filename().string())) return *found;
        if (first.empty()) first = file;
    }
    return first;
}

bool TCompiler::CompileInclude() {
    // Every object passes here: most are told apart without the scanner.
    if ((objectFlags_ & ObjFlag::Disabled) || !TXStr::BeginsWithCI(objectText_, "Compile:"))
        return false;
    scanner_.SetLine(objectText_);
    scanner_.MatchTextCI("Compile:");
    if (!scanner_.SkipBlanks())
        RaiseAt(kFileNameExpected);
    const int nameColumn = scanner_.Position();
    const std::string name = scanner_.GetWord();
    CheckNoMoreParameters();
    scanner_.SetPosition(nameColumn);
    const std::filesystem::path file = ProjectFile(name, ".alg");

    // A page may not include itself, nor a page that is already including it, however the
    // name is spelt.
    auto same = [&](const TPg* page) { return page && IsSameTarget(page->FileName, file); };
    if (same(db_.CurrentPage()) ||
        std::any_of(includes_.begin(), includes_.end(), [&](const TIncludeEntry& e) { return same(e.Page); }))
        RaiseAt(kBadFileName);

    includes_.push_back({db_.CurrentPage(), cursor_.Offset(), cursor_.Row(), cursor_.Column()});
    try {
        db_.OpenPage(file.string());
    } catch (const std::system_error& error) {
        throw CanNotOpenFileMessage(file, ReasonText(error.code()));
    }
    MakeCurrent(db_.CurrentPage());
    if (collecting_) dataTable_.AddCurrentPage();
    pageOpened_ = true;
    return true;
}

// ---------------------------------------------------------------- objects

void TCompiler::CompileObject() {
    switch (cursor_.Kind()) {
    case ObjKind::Condition: CompileCondition(); break;
    case ObjKind::Field: CompileOperation(); break;
    case ObjKind::Jump: CompileJump(); break;
    case ObjKind::Label:
    case ObjKind::Vertex: CompileLabel(); break;
    case ObjKind::Setter:
        section_ = 'W';
        if (!setters_) throw ELineMessage(AlgMsg::kBadSetterType);
        AddStopWithoutCall(TNoCallReason::Setter);
        setters_->CompileSetter(cursor_, cliche_);
        break;
    case ObjKind::Text:
    case ObjKind::TextHead: CompileText(); break;
    default: break;
    }
}

void TCompiler::CompileOperation() {
    section_ = 'W';
    AddBreakpointCall();
    if (IsEmptyLine() || CompileProgramData())
        return;
    if (objectFlags_ & ObjFlag::Macro) {
        macro_.CompileMacroOperation(objectText_);
    } else if (!cliche_.Emit(objectText_)) {
        scanner_.SetPosition(0);
        RaiseAt(kTemplateNotFound);
    }
}

void TCompiler::CompileJump() {
    section_ = 'W';
    ++branchCounter_;
    // A jump may be an entry of a table that a computed jump enters by index: a call in
    // front of it would shift every later entry.
    AddStopWithoutCall(TNoCallReason::JumpVector);
    if (!ResolveTarget())
        RaiseAt(kVectorWithoutAddress);
    if (!cliche_.Emit("RJMP"))
        RaiseAt(kTemplateNotFound);
}

bool TCompiler::ResolveTarget() {
    cliche_.SetTargetAddress(-1);
    if (branchCounter_ < 0 || static_cast<std::size_t>(branchCounter_) >= web_.Branches.size())
        return false;
    const TWebBranch& branch = web_.Branches[static_cast<std::size_t>(branchCounter_)];
    if (branch.Target >= 0 && static_cast<std::size_t>(branch.Target) < web_.Targets.size()) {
        wentToTarget_[static_cast<std::size_t>(branchCounter_)] = true;
        cliche_.SetTargetAddress(web_.Targets[static_cast<std::size_t>(branch.Target)].ProgramAddress);
        return true;
    }
    std::string link = branch.Link;
    if (link.empty() && branch.Final >= 0 && static_cast<std::size_t>(branch.Final) < web_.Branches.size())
        link = web_.Branches[static_cast<std::size_t>(branch.Final)].Link;
    linkError_ = !link.empty();
    if (!scanner_.SetLine(link) || !expression_.Evaluate())
        return false;
    CheckNoMoreParameters();
    linkError_ = false;
    cliche_.SetTargetAddress(static_cast<int32_t>(expression_.Value()));
    return true;
}

void TCompiler::CompileCondition() {
    section_ = 'W';
    ++branchCounter_;
    AddBreakpointCall();
    cliche_.SetTargetAddress(-1);
    const std::string text = cursor_.Text();
    const std::string link = cursor_.Link();
    const uint16_t flags = cursor_.Flags();
    const bool macro = flags & ObjFlag::Macro;
    const bool arrow = !cursor_.Vector().empty();

    if (!arrow && !macro) {
        scanner_.SetLine(link);
        if (!scanner_.SkipBlanks() || (scanner_.MatchKeyword("Skip") && !scanner_.SkipBlanks())) {
            if (!cliche_.Emit(text, TMnemonicTable::Skips)) {
                linkError_ = true;
                scanner_.SetLine(link);
                RaiseAt(kSkipExpected);
            }
            return;
        }
        linkError_ = true;
        scanner_.SetLine(link);
        const bool isAddress = expression_.Evaluate() && !scanner_.SkipBlanks();
        linkError_ = false;
        if (isAddress) {
            cliche_.SetTargetAddress(static_cast<int32_t>(expression_.Value()));
            if (cliche_.Emit(text, TMnemonicTable::Conditions)) return;
        }
        // The link is a statement that runs when the condition holds.
        if (!cliche_.Emit(text, TMnemonicTable::InvertedSkips)) {
            scanner_.SetPosition(0);
            RaiseAt(kUnknownCondition);
        }
        linkError_ = true;
        if (!cliche_.Emit(link)) {
            scanner_.SetPosition(0);
            RaiseAt(kTemplateNotFound);
        }
        linkError_ = false;
        return;
    }

    if (!ResolveTarget())
        RaiseAt(kVectorWithoutAddress);
    if (macro) {
        macro_.CompileMacroCondition(text, flags & ObjFlag::LongBranch);
    } else if (!cliche_.Emit(text, TMnemonicTable::Conditions)) {
        if (!cliche_.Emit(text, TMnemonicTable::InvertedSkips)) {
            scanner_.SetPosition(0);
            RaiseAt(kUnknownCondition);
        }
        if (!cliche_.Emit("RJMP"))
            RaiseAt(kTemplateNotFound);
    }
}

void TCompiler::CompileLabel() {
    section_ = 'W';
    TPgm& pgm = model_.Pgm;
    scanner_.SetLine(cursor_.TextView());
    if (scanner_.GetNumber()) {
        // The origin stays as written, also past the program memory: the label's value is
        // what the user wrote and the first word placed there names its real address.
        pgm.PC = static_cast<int32_t>(std::min<int64_t>(scanner_.Number(), INT32_MAX));
        scanner_.SkipBlanks();
    }
    const bool interrupt = scanner_.MatchTextCI("I:") || (cursor_.Flags() & ObjFlag::Macro);
    if (interrupt) {
        if (chip_.Family != 1 && chip_.Family != 2)
            RaiseAt(kChipTypeUndefined);
        if (!scanner_.SkipBlanks())
            RaiseAt(kInterruptNameExpected);
        const int nameColumn = scanner_.Position();
        const int32_t index = model_.FindInterruptName(scanner_);
        if (index < 0)
            RaiseAt(kUnknownInterruptName);
        const int32_t vector = model_.Interrupts[static_cast<std::size_t>(index)].VectorAddress;
        // A second label for the vector would silently take it from the first.
        if (std::find(interruptVectors_.begin(), interruptVectors_.end(), vector) != interruptVectors_.end()) {
            scanner_.SetPosition(nameColumn);
            RaiseAt(kAlreadyDeclaredAs, " " + AVRText(kLabelName));
        }
        interruptVectors_.push_back(vector);
        // The vector may not lead past the program memory, where an origin may have gone.
        if (pgm.PC >= pgm.ProgramSize) {
            scanner_.SetPosition(0);
            RaiseAt(kProgramAddress, AddressRangeText(pgm.PC, 0, int64_t{pgm.ProgramSize} - 1));
        }
        AddStopWithoutCall(TNoCallReason::InterruptVector);
        const auto ref = static_cast<int32_t>(cursor_.Offset());
        if (chip_.Family == 1) {
            const int32_t displacement = pgm.PC - vector - 1;
            if (displacement < -2048 || displacement > 2047)
                RaiseAt(kVectorTooLong);
            PutWord(vector, static_cast<uint16_t>(kRJMP | (displacement & 0xFFF)), ref);
        } else {
            PutJmp(vector, pgm.PC, ref);
        }
    }
    if (static_cast<std::size_t>(targetCounter_) < web_.Targets.size())
        web_.Targets[static_cast<std::size_t>(targetCounter_)].ProgramAddress = pgm.PC;
    ++targetCounter_;
}

void TCompiler::CheckNoMoreParameters() {
    if (scanner_.SkipBlanks())
        RaiseAt(kRedundantParameter);
}

void TCompiler::RaiseAt(int index, const std::string& appended) const {
    EAVRMessage error(index, appended);
    error.SetColumn(scanner_.Position());
    throw error;
}

} // namespace zk
