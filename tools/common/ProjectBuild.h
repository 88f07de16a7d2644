#pragma once
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "common/IniFile.h"
#include "zentrik/chip/AVRDataTable.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/chip/Compiler.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/Web.h"
#include "zentrik/workspace/XStr.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zk::tools {

// A message on one line, whatever line breaks it holds.
inline std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\r' && c != '\n') line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    return line;
}

// Why a build failed, on one line: "PAGE: object N, column C: MESSAGE", in UTF-8.
class EBuildError : public std::runtime_error {
public:
    EBuildError(const std::string& page, int object, int column, const std::string& message)
        : std::runtime_error(page + ": object " + std::to_string(object) + ", column " + std::to_string(column) +
                             ": " + CodePage::ToUtf8(OneLine(message))) {}
};

// The compiling window and the error display of a command line: the error is read from
// the compiler's record of it. The stack limit the compile sets waits for the simulator.
class TConsoleCompilerHost final : public ICompilerHost {
public:
    void Progress(int) override {}
    bool SelectChip() override { return false; }
    void ShowErrorObject(const TCompileErrorPlace&) override {}
    void SetStackLimit(int32_t address) override { StackLimit = address; }

    int32_t StackLimit = 0;
};

// A project compiled as the Compile command compiles it.
class TProjectBuild {
public:
    TDB Db;
    TCollectedDiagnostics Diagnostics;
    TChip Chip{&Diagnostics};
    TXStr Scanner;
    TExpression Expression{Scanner};
    TWeb Web{Db.CurrentPageVar()};
    TLineClipboard Clipboard;
    TAVRDataTable DataTable{Db, Scanner, Expression, Chip.Model, Clipboard};
    TConsoleCompilerHost Host;
    TCompiler Compiler{Chip, Db, Scanner, Expression, DataTable, Web, Host};
    TAVRSetterForm Setters{Chip};

    // Called after the chip is loaded and before the project's pages are opened, so before
    // anything is written: the programmer's counter reserves its EEPROM bytes here, and a
    // command line that the chip shows wrong is refused here, by what it raises.
    std::function<void(TChip&)> ChipLoaded;

    TProjectBuild() { AttachSetters(Setters, Compiler, Chip, Db); }
    TProjectBuild(const TProjectBuild&) = delete;
    TProjectBuild& operator=(const TProjectBuild&) = delete;

    // Loads ChipName (empty: the chip Project's settings name), opens Project, compiles it
    // and writes the images beside it; given a monitor, for on-chip debugging. Raises
    // EBuildError, or what ChipLoaded raises as it is.
    void Build(const std::string& project, const std::string& chipName, TOutputType outputType,
               IMonitorHooks* monitor = nullptr) {
        Compiler.SetMonitor(monitor);
        Compiler.SetOutputType(outputType);
        std::optional<TIniFile> settings;
        Failing(project, [&] {
            settings.emplace(std::filesystem::path(project).replace_extension(".ini"));
            const std::string chip = chipName.empty() ? settings->ReadString("Chip", "Type", "") : chipName;
            if (chip.empty()) {
                // A project that cannot be read says so first, as when it is opened.
                ReadInputBytes(project);
                throw EBuildError(project, 0, 0, "no chip selected (give --chip NAME)");
            }
            if (!Chip.Load(chip))
                throw EBuildError(project, 0, 0,
                                  Diagnostics.Errors.empty() ? "cannot load the chip" : Diagnostics.Errors.back());
        });
        if (ChipLoaded) ChipLoaded(Chip);
        Failing(project, [&] {
            Db.OpenPage(project);
            Compiler.SetEEMacroOptions(settings->ReadBool("EEMacroOptions", "WaitEEWEBefore", false),
                                       settings->ReadBool("EEMacroOptions", "LockGlobalInterrupt", false));
            Compiler.Compile(monitor != nullptr);
        });
    }

private:
    // Step's failure as an EBuildError.
    template <class TStep>
    void Failing(const std::string& project, TStep step) {
        try {
            step();
        } catch (const EAbort&) {
            const TCompileErrorPlace& place = Compiler.LastError();
            throw EBuildError(place.PageFile.empty() ? project : place.PageFile, place.ObjectNumber, place.Caret,
                              place.Message);
        } catch (const EBuildError&) {
            throw;
        } catch (const std::system_error& error) {
            // A file the system refused: its name is spelt in UTF-8 already.
            throw EBuildError(project, 0, 0, CodePage::FromUtf8(error.what()));
        } catch (const std::exception& error) {
            throw EBuildError(project, 0, 0, error.what());
        }
    }
};

} // namespace zk::tools
