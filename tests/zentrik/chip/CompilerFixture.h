#pragma once
#include "zentrik/chip/AVRDataTable.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/chip/Compiler.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/Web.h"
#include "zentrik/workspace/XStr.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zk::test {

// One algorithm object as a test writes it. A vertex ('V', 'Y') starts a chain at its
// column and row; the objects after it stand in the rows below.
struct TTestObject {
    char Kind;
    std::string Text;
    uint16_t Flags = 0;
    std::string Link;
    std::vector<int8_t> Vector;
    int Column = 0;
    int Row = 0;
    uint16_t SetterPage = 0;
    std::vector<uint8_t> SetterData{};
};
using TTestPage = std::vector<TTestObject>;

// A chain head, a field, a condition with an arrow to a named target, and so on.
TTestObject Vertex(const std::string& name = "", int column = 4, int row = 0);
TTestObject Field(const std::string& text, uint16_t flags = 0);
TTestObject Macro(const std::string& text);
TTestObject Label(const std::string& text, uint16_t flags = 0);
TTestObject Jump(const std::string& target);
TTestObject Condition(const std::string& text, const std::string& target, uint16_t flags = 0);
// A condition without an arrow: its link is a skip, an address or a statement.
TTestObject SkipTest(const std::string& text, const std::string& link);
TTestObject TextHead(const std::string& text, int row = 200);
TTestObject TextLine(const std::string& text);

// Writes the page file Name into Folder.
std::filesystem::path WritePage(const std::filesystem::path& folder, const std::string& name, const TTestPage& page);
// A fresh folder below the test temp folder.
std::filesystem::path WorkFolder(const std::string& name);

// Records what the compiler shows.
class TRecordingHost final : public ICompilerHost {
public:
    std::vector<int> ProgressSteps;
    std::vector<TCompileErrorPlace> Errors;
    int32_t StackLimit = -1;
    bool ChipOnRequest = false;
    int ChipRequests = 0;

    void Progress(int percent) override { ProgressSteps.push_back(percent); }
    bool SelectChip() override {
        ++ChipRequests;
        return ChipOnRequest;
    }
    void ShowErrorObject(const TCompileErrorPlace& place) override { Errors.push_back(place); }
    void SetStackLimit(int32_t address) override { StackLimit = address; }
};

// A project opened with everything the compiler needs around it.
struct TCompileRun {
    TDB db;
    TCollectedDiagnostics diagnostics;
    TChip chip{&diagnostics};
    TXStr scanner;
    TExpression expression{scanner};
    TWeb web{db.CurrentPageVar()};
    TLineClipboard clipboard;
    TAVRDataTable dataTable{db, scanner, expression, chip.Model, clipboard};
    TRecordingHost host;
    TCompiler compiler{chip, db, scanner, expression, dataTable, web, host};
    TAVRSetterForm setters{chip};

    // Opens Project (upgrading setter records of older pages) and loads Chip (empty: none).
    TCompileRun(const std::filesystem::path& project, const std::string& chipName);
    // The program words up to the highest written address.
    std::vector<uint16_t> Words() const;
};

// Compiles Page, the only page of a project, for Chip. The error text, "" on success.
struct TCompiled {
    std::vector<uint16_t> Words;
    std::string Error;
    TCompileErrorPlace Place;
    std::string Result;
};
TCompiled CompilePage(const TTestPage& page, const std::string& chipName, const std::string& folderName);

} // namespace zk::test
