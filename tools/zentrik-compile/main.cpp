// zentrik-compile: compiles an algorithm project as the Compile command does, writes the
// images beside the project and prints the result text.
#include "common/CodePage.h"
#include "tools/common/ArgumentReader.h"
#include "common/IniFile.h"
#include "zentrik/chip/AVRDataTable.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/chip/Compiler.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/Web.h"
#include "zentrik/workspace/XStr.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

const char* const usage = "usage: zentrik-compile PROJECT.alp [--chip NAME] [--output-type 0|1|2]\n";

struct TOptions {
    std::string Project;
    std::string Chip;
    zk::TOutputType OutputType = zk::TOutputType::IntelHex;
};

TOptions Parse(int argc, char** argv) {
    TOptions o;
    zk::tools::TArgumentReader args(argc, argv);
    while (args.Next()) {
        const std::string& arg = args.Current();
        if (arg == "--chip") {
            o.Chip = args.Value();
        } else if (arg == "--output-type") {
            const std::string type = args.Value();
            if (type != "0" && type != "1" && type != "2")
                throw std::invalid_argument("--output-type must be 0, 1 or 2");
            o.OutputType = static_cast<zk::TOutputType>(type[0] - '0');
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::invalid_argument("unknown option " + arg);
        } else if (o.Project.empty()) {
            o.Project = arg;
        } else {
            throw std::invalid_argument("more than one project given");
        }
    }
    if (o.Project.empty()) throw std::invalid_argument("no project given");
    return o;
}

// The compiling window and the error display of the command line: the error is printed
// by main from the compiler's record of it.
class TConsoleHost final : public zk::ICompilerHost {
public:
    void Progress(int) override {}
    bool SelectChip() override { return false; }
    void ShowErrorObject(const zk::TCompileErrorPlace&) override {}
    void SetStackLimit(int32_t) override {}
};

// One line, whatever line breaks the message holds.
int Fail(const std::string& page, int object, int column, const std::string& message) {
    std::string line;
    for (char c : message) {
        if (c != '\r' && c != '\n') line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    std::fprintf(stderr, "error: %s: object %d, column %d: %s\n", page.c_str(), object, column,
                 zk::CodePage::ToUtf8(line).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zentrik-compile: %s\n%s", error.what(), usage);
        return 2;
    }

    zk::TDB db;
    zk::TCollectedDiagnostics diagnostics;
    zk::TChip chip(&diagnostics);
    zk::TXStr scanner;
    zk::TExpression expression(scanner);
    zk::TWeb web(db.CurrentPageVar());
    zk::TAVRDataTable dataTable(db, scanner, expression, chip.Model);
    TConsoleHost host;
    zk::TCompiler compiler(chip, db, scanner, expression, dataTable, web, host);
    compiler.SetOutputType(options.OutputType);

    try {
        db.OpenPage(options.Project);
        const zk::TIniFile settings(std::filesystem::path(options.Project).replace_extension(".ini"));
        const std::string chipName = options.Chip.empty() ? settings.ReadString("Chip", "Type", "") : options.Chip;
        if (chipName.empty()) return Fail(options.Project, 0, 0, "no chip selected (give --chip NAME)");
        if (!chip.Load(chipName)) {
            const std::string reason = diagnostics.Errors.empty() ? "cannot load the chip" : diagnostics.Errors.back();
            return Fail(options.Project, 0, 0, reason);
        }
        compiler.SetEEMacroOptions(settings.ReadBool("EEMacroOptions", "WaitEEWEBefore", false),
                                   settings.ReadBool("EEMacroOptions", "LockGlobalInterrupt", false));
        compiler.Compile(false);
    } catch (const zk::EAbort&) {
        const zk::TCompileErrorPlace& place = compiler.LastError();
        return Fail(place.PageFile.empty() ? options.Project : place.PageFile, place.ObjectNumber, place.Caret,
                    place.Message);
    } catch (const std::exception& error) {
        return Fail(options.Project, 0, 0, error.what());
    }
    std::printf("%s\n", zk::CodePage::ToUtf8(compiler.ResultText()).c_str());
    return 0;
}
