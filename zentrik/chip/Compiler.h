#pragma once
#include "Cliche.h"
#include "ClicheMacro.h"
#include "MonitorHooks.h"
#include "WComponents.h"
#include "zentrik/workspace/DataLine.h"
#include "zentrik/workspace/Obj.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zk {

class TAVRDataTable;
class TChip;
class TDB;
class TExpression;
class TPg;
class TWeb;
class TXStr;

// Where a compilation failed: the page, the view (algorithm or data table), the object's
// offset and number on its page, the caret (the scanner column + 1) and whether the
// error lies in a link text.
struct TCompileErrorPlace {
    TPg* Page = nullptr;
    std::string PageFile;
    bool AlgorithmView = true;
    int32_t ObjectOffset = 0;
    int32_t ObjectNumber = 0;   // 1 for the first object of the page, 0 for none
    int32_t Caret = 1;
    bool LinkError = false;
    std::string Message;
};

// What the compiler asks of its surroundings: the compiling window, the chip page of
// the project options, the controller's error display and the processor window.
class ICompilerHost {
public:
    virtual ~ICompilerHost() = default;
    // 0 at the start, 50 before the second pass, 100 at the end (also after an error).
    virtual void Progress(int percent) = 0;
    // No chip is selected: let the user choose one; false when cancelled.
    virtual bool SelectChip() = 0;
    virtual void ShowErrorObject(const TCompileErrorPlace& place) = 0;
    // The first free data address after the declared variables.
    virtual void SetStackLimit(int32_t address) = 0;
};

// Turns a setter object into statements for the translator. It may correct the stored
// record in place (same size).
class ISetterCompiler {
public:
    virtual ~ISetterCompiler() = default;
    virtual void CompileSetter(TPObj& object, TCliche& cliche) = 0;
};

// The two-pass compiler: the first pass collects labels and arrow targets and fixes
// every address, the second produces the final code. Each object goes by its kind to
// the translator, the macro expansion, the text sections or the setter compiler.
class TCompiler : private ILabelTable {
public:
    TCompiler(TChip& chip, TDB& db, TXStr& scanner, TExpression& expression, TAVRDataTable& dataTable, TWeb& web,
              ICompilerHost& host);
    ~TCompiler() override;
    TCompiler(const TCompiler&) = delete;
    TCompiler& operator=(const TCompiler&) = delete;

    // Compiles the project when it needs it for the target; false when nothing was to
    // do. Any error raises EAbort after the host has been shown the place (see LastError).
    bool Compile(bool forMonitor = false);

    void SetOutputType(TOutputType type) { outputType_ = type; }
    void SetEEMacroOptions(bool waitEEWEBefore, bool lockGlobalInterrupt);
    void SetSetterCompiler(ISetterCompiler* setters) { setters_ = setters; }
    // The on-chip monitor; it takes part only in compilations for on-chip debugging.
    void SetMonitor(IMonitorHooks* monitor) { monitor_ = monitor; }

    const std::string& ResultText() const { return resultText_; }
    const TCompileErrorPlace& LastError() const { return lastError_; }

private:
    // ILabelTable over the branch web's targets.
    int32_t LabelCount() const override;
    std::string_view LabelName(int32_t index) const override;
    int32_t FindLabel(std::string_view name) const override;
    bool HasLabelNames() const override { return !labelIndex_.empty(); }
    int32_t LabelAddress(int32_t index) const override;

    void CheckChip();
    void RunPass();
    void ResetPass();
    void CollectLabels();
    void FillVectorTable();
    void PutWord(int32_t address, uint16_t word, int32_t elementRef);
    void PutJmp(int32_t address, int32_t target, int32_t elementRef);
    bool NextObject();
    bool StepObject();
    bool NextStatement();
    // Whether the next words on the page come from a jump arrow: labels and vertices on
    // the way place none.
    bool JumpComesNext() const;
    bool CompileInclude();
    void CompileObject();
    void CompileOperation();
    void CompileCondition();
    void CompileJump();
    void CompileLabel();
    bool ResolveTarget();
    void AddBreakpointCall();
    void AddStopWithoutCall(TNoCallReason reason);
    void LinkMonitor();
    void WriteImages();
    void BuildResultText();
    std::string MisnamedJumpsText() const;
    void RecordError(const std::string& message, bool inPass);
    std::filesystem::path ProjectFile(const std::string& name, const char* extension = "") const;
    int PageIndex(const TPg* page) const;
    void MakeCurrent(TPg* page);

    // Text sections and directives.
    void CompileText();
    bool RestartLine();
    bool IsEmptyLine();
    bool ReadSectionHeader();
    bool DeclareWorkingRegisters();
    bool DeclareIORegisters();
    bool DeclareIOBits();
    bool DeclareSRAMVariables();
    bool CompileEEPROMSection();
    bool DeclareConstant();
    bool CompileProgramData();
    bool CompileEEPROMData();
    bool LoadFile();
    bool CompileDataLine();
    bool CompileString();
    void AddRegisterName(const std::string& name);
    void AddEEPROMBytes(const uint8_t* bytes, std::size_t count);
    void AddProgramBytes(const uint8_t* bytes, std::size_t count);
    void CheckNoMoreParameters();
    int64_t FormatSizeOrDefault();
    int64_t ReadCount();
    [[noreturn]] void RaiseAt(int index, const std::string& appended = {}) const;

    struct TIncludeEntry {
        TPg* Page;
        uint32_t Offset;
        int Row;
        int Column;
    };

    TChip& chip_;
    TWComponents& model_;
    TDB& db_;
    TXStr& scanner_;
    TExpression& expression_;
    TAVRDataTable& dataTable_;
    TWeb& web_;
    ICompilerHost& host_;
    ISetterCompiler* setters_ = nullptr;
    IMonitorHooks* monitor_ = nullptr;
    // The monitor of this compilation: none unless it is for on-chip debugging.
    IMonitorHooks* activeMonitor_ = nullptr;
    TCliche cliche_;
    TClicheMacro macro_;
    TDataLine dataLine_;
    TOutputType outputType_ = TOutputType::IntelHex;
    TEEMacroOptions eeOptions_;

    TPObj cursor_;
    // The flags and text of the object at the cursor, read once per step: a pass asks
    // for them several times per object.
    uint16_t objectFlags_ = 0;
    std::string_view objectText_;
    char section_ = 'W';
    bool linkError_ = false;
    bool algorithmView_ = true;
    bool collecting_ = false;
    bool pageOpened_ = false;
    int pass_ = 0;
    std::vector<TIncludeEntry> includes_;
    TNameIndex labelIndex_;   // names of the branch web's targets
    std::vector<std::string> targetTexts_;   // each target's text as the page shows it
    std::vector<bool> wentToTarget_;         // per branch: its address is that of the target it ends on
    int32_t nameBufferUsed_ = 0;
    int32_t branchCounter_ = -1;
    int32_t targetCounter_ = 0;
    std::vector<int32_t> interruptVectors_;   // vectors that interrupt labels filled in this pass
    // Program counter after each object of the first pass, to find phase errors.
    std::vector<int32_t> objectEnds_;
    std::size_t objectCounter_ = 0;
    std::vector<uint8_t> dataBuffer_;   // the bytes of a data line
    std::string resultText_;
    TCompileErrorPlace lastError_;
};

} // namespace zk
