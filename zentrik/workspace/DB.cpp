#include "DB.h"

#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "Obj.h"
#include "XStr.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace zk {

namespace {

constexpr uint8_t kHash = '#';

void Report(const std::string& text) {
    if (IStatusSink* sink = CurrentMessages().Sink) {
        sink->Beep();
        sink->ShowStatusMessage(text);
    }
}

uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void ThrowFileError(const std::string& name) {
    throw ELineMessage(AlgMsg::kErrorInFile, " \"" + FileNameText(name) + "\"");
}

std::optional<uint32_t> StringEnd(std::span<const uint8_t> b, size_t at) {
    for (size_t i = at; i < b.size(); ++i)
        if (b[i] == 0) return static_cast<uint32_t>(i + 1);
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- TPCustom

TPCustom::TPCustom(int32_t step) : step_(step) {
    if (step > 0) SetCapacity(step);
}

void TPCustom::SetCapacity(int32_t n) {
    if (n < 0) throw std::invalid_argument("negative buffer capacity");
    try {
        data_.resize(static_cast<size_t>(n));
        data_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        throw ELineMessage(AlgMsg::kCanNotGetMemory);
    }
    last_ = std::min(last_, n - 1);
}

void TPCustom::InsertGap(int32_t pos, int32_t n) {
    if (pos < 0 || pos > Size() || n < 0 || n > std::numeric_limits<int32_t>::max() - step_ - Capacity())
        throw std::out_of_range("buffer gap outside the used bytes");
    if (last_ + n > LastIndex()) SetCapacity(Capacity() + n + step_);
    std::memmove(data_.data() + pos + n, data_.data() + pos, static_cast<size_t>(Size() - pos));
    last_ += n;
    Changed = true;
}

void TPCustom::DeleteBytes(int32_t pos, int32_t n) {
    if (pos < 0 || n < 0 || n > Size() - pos) throw std::out_of_range("deleting outside the used bytes");
    std::memmove(data_.data() + pos, data_.data() + pos + n, static_cast<size_t>(Size() - pos - n));
    last_ -= n;
    if (step_ + last_ < LastIndex()) SetCapacity(Capacity() - step_);
    Changed = true;
}

void TPCustom::InsertBytes(int32_t pos, const uint8_t* source, int32_t n) {
    InsertGap(pos, n);
    if (n > 0) std::memcpy(data_.data() + pos, source, static_cast<size_t>(n));
}

void TPCustom::Assign(const uint8_t* source, int32_t n) {
    SetCapacity(n);
    if (n > 0) std::memcpy(data_.data(), source, static_cast<size_t>(n));
    last_ = n - 1;
}

void TPCustom::Adopt(std::vector<uint8_t> bytes, std::size_t first) {
    if (first > bytes.size() || bytes.size() - first > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("buffer too large");
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first));
    data_ = std::move(bytes);
    last_ = static_cast<int32_t>(data_.size()) - 1;
}

void TPCustom::Assign(std::span<const uint8_t> source) {
    if (source.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("buffer too large");
    Assign(source.data(), static_cast<int32_t>(source.size()));
}

void TPCustom::WriteToFile(std::ostream& file) {
    file.write(reinterpret_cast<const char*>(data_.data()), Size());
}

// ---------------------------------------------------------------- TUndo

void TUndo::Push(const std::string& name, TUndoEntry entry) {
    if (!name.empty() && name == lastName_) return;
    lastName_ = name;
    if (name == kEndStep) return;
    ring_[position_] = std::move(entry);
    if (count_ < kCapacity) ++count_;
    position_ = (position_ + 1) % kCapacity;
}

std::optional<TUndoEntry> TUndo::Pop() {
    if (count_ == 0) return std::nullopt;
    --count_;
    position_ = (position_ + kCapacity - 1) % kCapacity;
    lastName_.clear();
    return std::exchange(ring_[position_], TUndoEntry{});
}

void TUndo::Clear() {
    ring_.fill(TUndoEntry{});
    count_ = 0;
    position_ = 0;
}

// ---------------------------------------------------------------- TP0

void TP0::PushUndo(const std::string& name, int32_t objectOffset, int32_t caret) {
    // A typed character must not copy the whole page only to have the copy dropped.
    if (Undo.StoresNothing(name)) {
        Undo.Push(name, {});
        return;
    }
    auto used = Used();
    Undo.Push(name, TUndoEntry{{used.begin(), used.end()}, ScrollColumn, ScrollRow, objectOffset, caret});
}

bool TP0::PopUndo(int32_t& objectOffset, int32_t& caret) {
    std::optional<TUndoEntry> entry = Undo.Pop();
    if (!entry) return false;
    Assign(entry->Bytes);
    ScrollColumn = entry->ScrollColumn;
    ScrollRow = entry->ScrollRow;
    objectOffset = entry->ObjectOffset;
    caret = entry->Caret;
    return true;
}

// ---------------------------------------------------------------- TPD

const TColumnCounts& AvrColumnCounts() {
    static const TColumnCounts counts{5, 4, 6, 3, 3, 3};
    return counts;
}

TPD::TPD(TColumnCounts columns) : TP0(kStep), columns_(std::move(columns)) {
    Assign(EmptyBlock(columns_));
    ResetCursor();
}

std::vector<uint8_t> TPD::EmptyBlock(const TColumnCounts& columns) {
    std::vector<uint8_t> block(4, 0);
    for (int count : columns) {
        const uint8_t line[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        block.insert(block.end(), line, line + 8);
        block.insert(block.end(), static_cast<size_t>(count), 0);
    }
    PutU32(block.data(), static_cast<uint32_t>(block.size()));
    return block;
}

std::optional<uint32_t> TPD::CheckBlock(std::span<const uint8_t> b, const TColumnCounts& columns) {
    if (b.size() < 4) return std::nullopt;
    const uint32_t length = ReadU32(b, 0);
    if (length < 4 || length > b.size()) return std::nullopt;
    b = b.first(length);
    size_t at = 4;
    for (int count : columns) {
        if (b.size() - at < 4) return std::nullopt;
        const uint32_t lines = ReadU32(b, at);
        at += 4;
        // Every line needs its word and one terminator per column, which bounds the count.
        if (lines == 0 || lines > (b.size() - at) / (4 + static_cast<size_t>(count))) return std::nullopt;
        for (uint32_t line = 0; line < lines; ++line) {
            if (b.size() - at < 4) return std::nullopt;
            at += 4;
            for (int column = 0; column < count; ++column) {
                auto end = StringEnd(b, at);
                if (!end) return std::nullopt;
                at = *end;
            }
        }
    }
    if (at != length) return std::nullopt;
    return length;
}

uint32_t TPD::LoadFromBytes(std::span<const uint8_t> source) {
    auto length = CheckBlock(source, columns_);
    if (!length) throw std::invalid_argument("damaged data table");
    Assign(source.first(*length));
    ResetCursor();
    return *length;
}

void TPD::WriteToFile(std::ostream& file) {
    SetU32(0, static_cast<uint32_t>(Size()));
    TPCustom::WriteToFile(file);
}

uint32_t TPD::U32(int32_t offset) const {
    if (offset < 0 || offset > Size() - 4) return 0;
    return ReadU32(Used(), static_cast<size_t>(offset));
}

void TPD::SetU32(int32_t offset, uint32_t value) {
    if (offset < 0 || offset > Size() - 4) throw std::out_of_range("data table word outside the block");
    PutU32(Data() + offset, value);
}

int32_t TPD::SkipString(int32_t offset) const {
    auto b = Used();
    while (offset < Size() && b[static_cast<size_t>(offset)] != 0) ++offset;
    return std::min(offset + 1, Size());
}

std::string TPD::StringAt(int32_t offset) const {
    if (offset < 0 || offset >= Size()) return {};
    return std::string(reinterpret_cast<const char*>(Data() + offset),
                       static_cast<size_t>(SkipString(offset) - offset - 1));
}

uint32_t TPD::ReadCount() {
    const uint32_t value = U32(ReadPos);
    ReadPos = std::min(ReadPos + 4, Size());
    return value;
}

std::string TPD::ReadString() {
    std::string text = StringAt(ReadPos);
    ReadPos = SkipString(ReadPos);
    return text;
}

void TPD::ResetCursor() {
    CellOffset = 12;
    LocateOffset();
}

void TPD::LocateOffset() {
    const int32_t wanted = CellOffset;
    int32_t at = 4;
    int32_t lineNumber = 0;
    for (int s = 0; s < SectionCount(); ++s) {
        const int32_t countOffset = at;
        const int32_t lines = static_cast<int32_t>(U32(at));
        at += 4;
        for (int32_t line = 0; line < lines && at < Size(); ++line, ++lineNumber) {
            const int32_t lineStart = at;
            at += 4;
            for (int column = 0; column < columns_[s]; ++column) {
                const bool last = s == SectionCount() - 1 && line == lines - 1 && column == columns_[s] - 1;
                if (at >= wanted || last) {
                    Section = s;
                    Line = line;
                    Column = column;
                    LineStart = lineStart;
                    CountOffset = countOffset;
                    LineCount = lines;
                    LineNumber = lineNumber;
                    CellOffset = at;
                    CellText = StringAt(at);
                    return;
                }
                at = SkipString(at);
            }
        }
    }
}

void TPD::LocateCell(int section, int line, int column) {
    section = std::clamp(section, 0, SectionCount() - 1);
    int32_t at = 4;
    int32_t lineNumber = 0;
    for (int s = 0; s < section; ++s) {
        const int32_t lines = static_cast<int32_t>(U32(at));
        at += 4;
        lineNumber += lines;
        for (int32_t l = 0; l < lines && at < Size(); ++l) {
            at += 4;
            for (int c = 0; c < columns_[s]; ++c) at = SkipString(at);
        }
    }
    const int32_t lines = static_cast<int32_t>(U32(at));
    Section = section;
    CountOffset = at;
    LineCount = lines;
    Line = line < 0 || line >= lines ? lines - 1 : line;
    Column = std::clamp(column, 0, columns_[section] - 1);
    at += 4;
    for (int32_t l = 0; l < Line && at < Size(); ++l) {
        at += 4;
        for (int c = 0; c < columns_[section]; ++c) at = SkipString(at);
    }
    LineStart = at;
    LineNumber = lineNumber + Line;
    at += 4;
    for (int c = 0; c < Column; ++c) at = SkipString(at);
    CellOffset = at;
    CellText = StringAt(at);
}

int32_t TPD::WriteCell(const std::string& text) {
    // A 0 byte would end the cell early and shift every later cell.
    if (text.find('\0') != std::string::npos) throw std::invalid_argument("a cell text may not hold a 0 byte");
    auto keep = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    auto first = std::find_if(text.begin(), text.end(), keep);
    auto last = std::find_if(text.rbegin(), text.rend(), keep).base();
    const std::string trimmed = first < last ? std::string(first, last) : std::string();
    const int32_t old = SkipString(CellOffset) - CellOffset - 1;
    const int32_t difference = static_cast<int32_t>(trimmed.size()) - old;
    if (difference > 0)
        InsertGap(CellOffset, difference);
    else if (difference < 0)
        DeleteBytes(CellOffset, -difference);
    std::memcpy(Data() + CellOffset, trimmed.data(), trimmed.size());
    CellText = trimmed;
    return difference;
}

void TPD::InsertEmptyLine(int32_t position) {
    const std::vector<uint8_t> line(4 + static_cast<size_t>(columns_[Section]), 0);
    InsertBytes(position, line.data(), static_cast<int32_t>(line.size()));
    SetU32(CountOffset, U32(CountOffset) + 1);
    Column = 0;
    LocateCell(Section, Line, 0);
}

void TPD::InsertLineAfter() {
    const int32_t position = LineEnd();
    ++Line;
    InsertEmptyLine(position);
}

void TPD::InsertLineBefore() { InsertEmptyLine(LineStart); }

int32_t TPD::LineEnd() const {
    int32_t at = LineStart + 4;
    for (int c = 0; c < columns_[Section]; ++c) at = SkipString(at);
    return at;
}

void TPD::AddLines(int32_t n) {
    int64_t count = static_cast<int64_t>(U32(CountOffset)) + n;
    if (count <= 0) {
        SetU32(CountOffset, 0);
        Line = 0;
        InsertEmptyLine(CountOffset + 4);
        count = 1;
    }
    SetU32(CountOffset, static_cast<uint32_t>(count));
    LineCount = static_cast<int32_t>(count);
}

void TPD::DeleteRange(int32_t from, int32_t to) { DeleteBytes(from, to - from + 1); }

void TPD::IndexSections() {
    Sections.assign(columns_.size(), TSectionEntry{});
    int32_t at = 4;
    for (int s = 0; s < SectionCount(); ++s) {
        TSectionEntry& entry = Sections[static_cast<size_t>(s)];
        entry.CountOffset = at;
        entry.LineCount = static_cast<int32_t>(U32(at));
        at += 4;
        entry.LineOffset = at;
        for (int32_t l = 0; l < entry.LineCount && at < Size(); ++l) {
            at += 4;
            for (int c = 0; c < columns_[s]; ++c) at = SkipString(at);
        }
    }
}

// The declaration walk reads; the table's cursor stays where the user left it.
void TPD::StartSection(int section) {
    ReadPos = Sections.at(static_cast<size_t>(section)).LineOffset;
}

void TPD::NextLineStart(int section) {
    TSectionEntry& entry = Sections.at(static_cast<size_t>(section));
    entry.LineOffset = ReadPos;
    ++entry.LineIndex;
    entry.Fields = 0;
}

// ---------------------------------------------------------------- TPg

TPg::TPg(TColumnCounts columns) : Algorithm(TP0::kStep), DataTable(std::move(columns)) {}

std::string BackupFileName(const std::string& name) {
    return std::filesystem::path(name).replace_extension(".al~").string();
}

void TPg::LoadFromFile(const std::string& name) {
    // The records stay in the bytes read: every page of memory a large page file takes costs.
    std::vector<uint8_t> bytes = ReadInputBytes(name);
    uint32_t format = 1;
    TPD table(DataTable.Columns());
    const std::size_t records = ReadParts(bytes, name, format, table);
    // Only a file that loads replaces the backup: a damaged one must not destroy the
    // last good copy.
    try {
        WriteFileReplacing(BackupFileName(name), bytes, ModeOf(name), TTargetRule::Backup);
    } catch (const std::exception&) {
        Report(AlgorithmText(AlgMsg::kCanNotSaveFile) + "\"" + FileNameText(BackupFileName(name)) + "\"");
    }
    TP0 algorithm(TP0::kStep);
    algorithm.Adopt(std::move(bytes), records);
    Take(format, std::move(table), std::move(algorithm), name);
}

void TPg::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& name) {
    uint32_t format = 1;
    TPD table(DataTable.Columns());
    const std::size_t records = ReadParts(bytes, name, format, table);
    TP0 algorithm(TP0::kStep);
    algorithm.Assign(bytes.subspan(records));
    Take(format, std::move(table), std::move(algorithm), name);
}

std::size_t TPg::ReadParts(std::span<const uint8_t> bytes, const std::string& name, uint32_t& format,
                           TPD& table) const {
    format = 1;
    size_t at = 0;
    if (!bytes.empty() && bytes[0] == kHash) {
        if (bytes.size() < 5) ThrowFileError(name);
        format = ReadU32(bytes, 1);
        if (format > kCurrentFormat)
            throw ELineMessage::WithText(LanguageText("The file: \"", "Файл: \"") + FileNameText(name) +
                                         LanguageText("\" was created in the version ", "\" создан в версии ") +
                                         std::to_string(format) +
                                         LanguageText(" and can not be loaded", " и не может быть загружен"));
        if (format < 2) throw ELineMessage(AlgMsg::kBadVersionOfFile, FileNameText(name) + "\"");
        at = 5;
    }
    auto versionEnd = StringEnd(bytes, at);
    if (!versionEnd) ThrowFileError(name);
    at = *versionEnd;

    if (at < bytes.size() && bytes[at] == kHash) {
        ++at;
        auto length = TPD::CheckBlock(bytes.subspan(at), table.Columns());
        if (!length) ThrowFileError(name);
        table.LoadFromBytes(bytes.subspan(at, *length));
        at += *length;
    }

    auto records = bytes.subspan(at);
    if (format == 1) {
        // Converted later; check now that every record converts.
        TXPObj old;
        TEObj converted(nullptr);
        for (uint32_t offset = 0; offset < records.size(); offset += old.RecordSize()) {
            old.Convert(records, offset);
            old.CopyTo(converted);
            if (converted.RecordSize() > kMaxRecordSize) throw ELineMessage(AlgMsg::kObjectTooLong);
        }
    } else if (auto damaged = FindDamagedRecord(records)) {
        throw ELineMessage::WithText(DatabaseErrorText(*damaged));
    }
    return at;
}

void TPg::Take(uint32_t format, TPD table, TP0 algorithm, const std::string& name) {
    table.Changed = false;
    Format = format;
    FileName = name;
    Algorithm = std::move(algorithm);
    DataTable = std::move(table);
    Changed = false;
}

std::vector<uint8_t> TPg::SaveToBytes(const std::string& versionText) {
    std::ostringstream out(std::ios::binary);
    out.put(static_cast<char>(kHash));
    uint8_t format[4];
    PutU32(format, kCurrentFormat);
    out.write(reinterpret_cast<const char*>(format), 4);
    out.write(versionText.c_str(), static_cast<std::streamsize>(versionText.size() + 1));
    out.put(static_cast<char>(kHash));
    DataTable.WriteToFile(out);
    Algorithm.WriteToFile(out);
    const std::string text = std::move(out).str();
    return {text.begin(), text.end()};
}

void TPg::SaveToFile(const std::string& versionText) {
    WriteFileReplacing(FileName, SaveToBytes(versionText), {}, TTargetRule::Save);
    Changed = false;
}

void TPg::ConvertFormat1() {
    Format = 2;
    TPg* self = this;
    TEObj object(&self);
    TXPObj old;
    for (uint32_t offset = 0; offset < static_cast<uint32_t>(Algorithm.Size());) {
        old.Convert(Algorithm.Used(), offset);
        old.CopyTo(object);
        const int size = object.RecordSize();
        if (size > kMaxRecordSize) throw ELineMessage(AlgMsg::kObjectTooLong);
        const int difference = size - static_cast<int>(old.RecordSize());
        if (difference > 0)
            Algorithm.InsertGap(static_cast<int32_t>(offset), difference);
        else if (difference < 0)
            Algorithm.DeleteBytes(static_cast<int32_t>(offset), -difference);
        object.Write();
        offset += static_cast<uint32_t>(size);
    }
}

// ---------------------------------------------------------------- TDB

TDB::TDB(TColumnCounts columns) : columns_(std::move(columns)) {}

TPg* TDB::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

bool TDB::IsPageChanged() const { return current_ && current_->Changed; }

bool TDB::IsAnyPageChanged() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page->Changed; });
}

void TDB::SetChanged(bool value) {
    if (current_) current_->Changed = value;
    if (!value) return;
    Modified = true;
    CompiledFor = 0;
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage({});
}

void TDB::SelectPage(int index) { current_ = Page(index); }

void TDB::SelectPageByTab(int tab) {
    for (const auto& page : pages_)
        if (page->TabIndex == tab) {
            current_ = page.get();
            return;
        }
}

TPg& TDB::NewPage(int tab) {
    auto page = std::make_unique<TPg>(columns_);
    page->TabIndex = tab;
    pages_.push_back(std::move(page));
    current_ = pages_.back().get();
    return *current_;
}

// An include may name a page of another folder that bears an open page's name: only the
// same file is the open page.
TPg& TDB::OpenPage(const std::string& name) {
    if (TPg* page = PageOfFile(name)) {
        current_ = page;
        return *current_;
    }
    CheckNewPageFile(name);
    TPg* previous = current_;
    NewPage(-1);
    try {
        current_->LoadFromFile(name);
        ConvertObjects();
    } catch (...) {
        ClosePageAt(LastPageIndex());
        current_ = previous;
        throw;
    }
    return *current_;
}

void TDB::ClosePageAt(int index) {
    TPg* page = Page(index);
    if (!page) return;
    if (page == current_) current_ = nullptr;
    pages_.erase(pages_.begin() + index);
    if (pages_.empty()) current_ = nullptr;
}

void TDB::ClosePageByTab(int tab) {
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[static_cast<size_t>(i)]->TabIndex == tab) {
            ClosePageAt(i);
            break;
        }
    for (const auto& page : pages_)
        if (page->TabIndex > tab) --page->TabIndex;
}

void TDB::CloseAll() {
    while (!pages_.empty()) ClosePageAt(LastPageIndex());
}

std::string TDB::PageFileName(int index) const {
    TPg* page = Page(index);
    return page ? page->FileName : std::string();
}

TPg* TDB::PageOfFile(const std::string& name, const TPg* except) const {
    for (const auto& page : pages_)
        if (page.get() != except && !page->FileName.empty() && IsSameTarget(page->FileName, name)) return page.get();
    return nullptr;
}

const TPg* TDB::FirstTabPage() const {
    const TPg* first = pages_.empty() ? nullptr : pages_.front().get();
    for (const auto& page : pages_)
        if (page->TabIndex == 0) first = page.get();
    return first;
}

std::string TDB::DesktopFileName() const {
    const TPg* first = FirstTabPage();
    if (!first || first->FileName.empty()) return {};
    return std::filesystem::path(first->FileName).replace_extension(".ini").string();
}

bool TDB::IsOwnFile(const std::string& name) const {
    const std::string desktop = DesktopFileName();
    if (!desktop.empty() && IsSameTarget(desktop, name)) return true;
    return std::any_of(pages_.begin(), pages_.end(), [&name](const auto& page) {
        return !page->FileName.empty() && IsSameTarget(BackupFileName(page->FileName), name);
    });
}

void TDB::CheckNewPageFile(const std::string& name) const {
    if (IsOwnFile(name)) throw ELineMessage(AlgMsg::kOwnFileOfTheProject);
    if (PageOfFile(BackupFileName(name))) throw ELineMessage(AlgMsg::kBackupOverAnOpenPage);
    const std::string extension = std::filesystem::path(name).extension().string();
    if (EqualNoCase(extension, ".alg") || EqualNoCase(extension, ".alp")) return;
    const TPg* first = FirstTabPage();
    if (first && (first->FileName.empty() ||
                  !IsSameTarget(std::filesystem::absolute(first->FileName).parent_path(),
                                std::filesystem::absolute(name).parent_path())))
        throw ELineMessage(AlgMsg::kNotAPageName);
}

void TDB::KeepPages(TFileGroup& group) const {
    for (const auto& page : pages_) group.Keep(page->FileName);
}

void TDB::ConvertObjects() {
    TPg* page = current_;
    if (!page) return;
    if (page->Format == 1) page->ConvertFormat1();
    if (page->Format >= TPg::kCurrentFormat || !ObjectHook || page->Algorithm.Size() == 0) return;
    TEObj object(&current_);
    object.Reload();
    do {
        ObjectHook(object);
    } while (object.Next());
}

bool TDB::NeedsCompile(bool forMonitor) const {
    return CompiledFor == 0 || (CompiledFor == 1 && forMonitor) || (CompiledFor == 2 && !forMonitor);
}

} // namespace zk
