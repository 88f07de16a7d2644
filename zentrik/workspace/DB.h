#pragma once
#include "Version.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace zk {

class TEObj;
class TFileGroup;

// A growable byte buffer that grows and shrinks by whole steps.
class TPCustom {
public:
    explicit TPCustom(int32_t step);
    virtual ~TPCustom() = default;
    TPCustom(const TPCustom&) = default;
    TPCustom& operator=(const TPCustom&) = default;
    TPCustom(TPCustom&&) = default;
    TPCustom& operator=(TPCustom&&) = default;

    // Bytes from First on become the used bytes: they move to the front of Bytes
    // itself, so no second buffer is taken.
    void Adopt(std::vector<uint8_t> bytes, std::size_t first);

    uint8_t* Data() { return data_.data(); }
    const uint8_t* Data() const { return data_.data(); }
    std::span<const uint8_t> Used() const { return {data_.data(), static_cast<size_t>(Size())}; }
    int32_t Capacity() const { return static_cast<int32_t>(data_.size()); }
    int32_t Step() const { return step_; }
    int32_t LastIndex() const { return Capacity() - 1; }
    int32_t Last() const { return last_; }
    int32_t Size() const { return last_ + 1; }
    bool Changed = false;

    // Allocation failures show "Can not get memory" and raise it.
    void SetCapacity(int32_t n);
    void InsertGap(int32_t pos, int32_t n);
    void DeleteBytes(int32_t pos, int32_t n);
    void InsertBytes(int32_t pos, const uint8_t* source, int32_t n);
    void Assign(const uint8_t* source, int32_t n);
    void Assign(std::span<const uint8_t> source);
    virtual void WriteToFile(std::ostream& file);

private:
    std::vector<uint8_t> data_;
    int32_t step_;
    int32_t last_ = -1;
};

// One undo snapshot: the whole buffer and where the user stood.
struct TUndoEntry {
    std::vector<uint8_t> Bytes;
    int32_t ScrollColumn = 0;
    int32_t ScrollRow = 0;
    int32_t ObjectOffset = 0;
    int32_t Caret = 0;
};

// Ring of the last 50 snapshots. A run of pushes with the same non-empty name is one
// step; "//" stores nothing but ends the running step.
class TUndo {
public:
    static constexpr int kCapacity = 50;
    static constexpr const char* kEndStep = "//";

    void Push(const std::string& name, TUndoEntry entry);
    // True when a push of Name would store nothing: it continues the running step or ends it.
    bool StoresNothing(const std::string& name) const {
        return name == kEndStep || (!name.empty() && name == lastName_);
    }
    std::optional<TUndoEntry> Pop();
    bool IsEmpty() const { return count_ == 0; }
    int Count() const { return count_; }
    void Clear();
    const std::string& LastName() const { return lastName_; }

private:
    std::array<TUndoEntry, kCapacity> ring_;
    int count_ = 0;
    int position_ = 0;
    std::string lastName_;
};

// The algorithm buffer of a page with its undo ring, scroll origin and cursor.
class TP0 : public TPCustom {
public:
    static constexpr int32_t kStep = 32768;
    explicit TP0(int32_t step = kStep) : TPCustom(step) {}

    TUndo Undo;
    int32_t ScrollColumn = 0;
    int32_t ScrollRow = 0;
    int32_t CursorOffset = 0;
    int32_t Caret = 1;

    void PushUndo(const std::string& name, int32_t objectOffset, int32_t caret);
    // False (nothing changed) when the ring is empty.
    bool PopUndo(int32_t& objectOffset, int32_t& caret);
};

// Columns per section of a data table.
using TColumnCounts = std::vector<int>;
// The AVR data table: SRAM, working registers, EEPROM, I/O registers, I/O bits, constants.
const TColumnCounts& AvrColumnCounts();

// Where a section's declaration walk stands.
struct TSectionEntry {
    int32_t CountOffset = 0;
    int32_t LineOffset = 0;   // read offset of the next line to declare
    int32_t LineIndex = 0;
    int32_t LineCount = 0;
    int32_t Fields = 0;       // fields read in that line
    bool Unresolved = false;
};

// The data-table block of a page: length word, then per section a line count and
// per line a line word and one zero-terminated text per column.
class TPD : public TP0 {
public:
    static constexpr int32_t kStep = 16384;
    explicit TPD(TColumnCounts columns = AvrColumnCounts());

    const TColumnCounts& Columns() const { return columns_; }
    int SectionCount() const { return static_cast<int>(columns_.size()); }

    // Length of a sound block at the start of Bytes; nothing when it is damaged.
    static std::optional<uint32_t> CheckBlock(std::span<const uint8_t> bytes,
                                              const TColumnCounts& columns);
    // The new-page block: one line per section, line word 0, empty texts.
    static std::vector<uint8_t> EmptyBlock(const TColumnCounts& columns);

    // Takes a block checked by CheckBlock; returns its length.
    uint32_t LoadFromBytes(std::span<const uint8_t> source);
    void WriteToFile(std::ostream& file) override;

    // Sequential reading.
    int32_t ReadPos = 4;
    void Rewind() { ReadPos = 4; }
    uint32_t ReadCount();
    uint32_t ReadLineWord() { return ReadCount(); }
    std::string ReadString();

    // The current cell.
    int32_t CellOffset = 12;
    int Column = 0;
    int Line = 0;
    int Section = 0;
    int32_t LineStart = 8;
    int32_t CountOffset = 4;
    int32_t LineCount = 1;
    int32_t LineNumber = 0;  // running over all sections
    std::string CellText;

    void ResetCursor();
    void LocateOffset();
    void LocateCell(int section, int line, int column);
    // Replaces the current cell's text, trimmed of blanks and control characters at
    // both ends; gives the growth of the block. A text holding a 0 byte is refused
    // (std::invalid_argument) and nothing changes.
    int32_t WriteCell(const std::string& text);
    void InsertEmptyLine(int32_t position);
    void InsertLineAfter();
    void InsertLineBefore();
    int32_t LineEnd() const;
    void AddLines(int32_t n);
    void DeleteRange(int32_t from, int32_t to);

    // The declaration walk.
    std::vector<TSectionEntry> Sections;
    void IndexSections();
    void StartSection(int section);
    void NextLineStart(int section);

private:
    uint32_t U32(int32_t offset) const;
    void SetU32(int32_t offset, uint32_t value);
    int32_t SkipString(int32_t offset) const;
    std::string StringAt(int32_t offset) const;

    TColumnCounts columns_;
};

// One open page: its algorithm and data-table buffers.
class TPg {
public:
    static constexpr uint32_t kCurrentFormat = 4;
    explicit TPg(TColumnCounts columns = AvrColumnCounts());

    uint32_t Format = kCurrentFormat;
    TP0 Algorithm;
    TPD DataTable;
    bool Changed = false;
    std::string FileName;
    int32_t TabIndex = -1;

    // Reads the file, takes the page from it and then writes its backup ".al~" (a
    // failed backup only beeps and says so on the status sink). A damaged or newer file
    // raises its message and leaves the page and the old backup as they were.
    void LoadFromFile(const std::string& name);
    // The same from bytes already read; Name is for the messages.
    void LoadFromBytes(std::span<const uint8_t> bytes, const std::string& name);
    // Always format 4, through a temporary file (a link at the name stays and its page is
    // written); Changed is cleared only on success.
    void SaveToFile(const std::string& versionText);
    std::vector<uint8_t> SaveToBytes(const std::string& versionText);
    // Rewrites format-1 records in the current layout and marks the page format 2.
    void ConvertFormat1();

private:
    // Checks a page file's bytes and reads its format and data table; where its records
    // start. A damaged or newer file raises its message.
    std::size_t ReadParts(std::span<const uint8_t> bytes, const std::string& name, uint32_t& format,
                          TPD& table) const;
    void Take(uint32_t format, TPD table, TP0 algorithm, const std::string& name);
};

// The file name with its extension replaced by ".al~".
std::string BackupFileName(const std::string& name);

// The open project.
class TDB {
public:
    static inline const std::string kDefaultVersionText = std::string(kAvrPageVersionText.data());
    using TObjectHook = std::function<void(TEObj&)>;

    explicit TDB(TColumnCounts columns = AvrColumnCounts());

    // Cursors bind to this variable and follow the current page.
    TPg* const* CurrentPageVar() const { return &current_; }
    TPg* CurrentPage() const { return current_; }
    TPg* Page(int index) const;
    int PageCount() const { return static_cast<int>(pages_.size()); }

    bool Modified = false;
    uint8_t CompiledFor = 0;
    TObjectHook ObjectHook;

    void SetVersionString(const std::string& text) { versionText_ = text; }
    const std::string& VersionString() const { return versionText_; }
    int LastPageIndex() const { return PageCount() - 1; }
    bool IsPageChanged() const;
    bool IsAnyPageChanged() const;
    void SetChanged(bool value);
    void SelectPage(int index);
    void SelectPageByTab(int tab);
    TPg& NewPage(int tab);
    TPg& OpenPage(const std::string& name);
    void ClosePageAt(int index);
    void ClosePageByTab(int tab);
    void CloseAll();
    std::string PageFileName(int index) const;
    // The page other than Except whose file Name is, however either is spelt (links, relative
    // names), also before the file is made: one file is one page, or a save loses the other.
    TPg* PageOfFile(const std::string& name, const TPg* except = nullptr) const;
    // The page the desktop file is named after: the one on the first tab.
    const TPg* FirstTabPage() const;
    // The project's desktop file; empty while its first page has no name.
    std::string DesktopFileName() const;
    // Whether Name is a file the project writes of itself, however spelt: its desktop file,
    // written at exit, or the backup of an open page, written at the next load. Anything
    // saved there would be lost.
    bool IsOwnFile(const std::string& name) const;
    // Raises when no page may be opened from Name: a file the project writes of itself, a
    // file whose backup would replace an open page's, or a file of another folder that is
    // not named as a page (it would get a backup beside it and be opened at the next start).
    void CheckNewPageFile(const std::string& name) const;
    // No file that Group writes may replace a page of the project.
    void KeepPages(TFileGroup& group) const;
    void ConvertObjects();
    bool NeedsCompile(bool forMonitor) const;

private:
    TColumnCounts columns_;
    std::string versionText_ = kDefaultVersionText;
    std::vector<std::unique_ptr<TPg>> pages_;
    TPg* current_ = nullptr;
};

} // namespace zk
