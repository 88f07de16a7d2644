#include "CompilerFixture.h"

#include "zentrik/chip/Abort.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zk::test {

TTestObject Vertex(const std::string& name, int column, int row) { return {'V', name, 0, "", {}, column, row}; }
TTestObject Field(const std::string& text, uint16_t flags) { return {'F', text, flags, "", {}, 0, 0}; }
TTestObject Macro(const std::string& text) { return {'F', text, ObjFlag::Macro, "", {}, 0, 0}; }
TTestObject Label(const std::string& text, uint16_t flags) { return {'L', text, flags, "", {}, 0, 0}; }
// The arrow goes one cell to the side, where nothing lies: the link names the target.
TTestObject Jump(const std::string& target) { return {'J', "", 0, target, {1}, 0, 0}; }
TTestObject Condition(const std::string& text, const std::string& target, uint16_t flags) {
    return {'C', text, flags, target, {3}, 0, 0};
}
TTestObject SkipTest(const std::string& text, const std::string& link) { return {'C', text, 0, link, {}, 0, 0}; }
TTestObject TextHead(const std::string& text, int row) { return {'Y', text, 0, "", {}, 1, row}; }
TTestObject TextLine(const std::string& text) { return {'T', text, 0, "", {}, 0, 0}; }

std::filesystem::path WritePage(const std::filesystem::path& folder, const std::string& name, const TTestPage& page) {
    std::vector<uint8_t> records;
    TEObj object(nullptr);
    for (const TTestObject& o : page) {
        object.Kind = o.Kind;
        object.Text = o.Text;
        object.Flags = o.Flags;
        object.Link = o.Link;
        object.Vector = o.Vector;
        object.Column = o.Column;
        object.Row = o.Row;
        object.Side = 1;
        object.Comment.clear();
        object.SetterPage = o.SetterPage;
        object.SetterData = o.SetterData;
        const std::vector<uint8_t> one = object.Encode();
        records.insert(records.end(), one.begin(), one.end());
    }
    TPg pg;
    pg.Algorithm.Assign(records);
    pg.FileName = (folder / name).string();
    pg.SaveToFile(TDB::kDefaultVersionText);
    return pg.FileName;
}

// CTest runs the cases of one program in parallel processes: each has its own folders.
std::filesystem::path WorkFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("compiler_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TCompileRun::TCompileRun(const std::filesystem::path& project, const std::string& chipName) {
    AttachSetters(setters, compiler, chip, db);
    db.OpenPage(project.string());
    if (!chipName.empty() && !chip.Load(chipName))
        ADD_FAILURE() << "chip " << chipName << " does not load: "
                      << (diagnostics.Errors.empty() ? "" : diagnostics.Errors.back());
}

std::vector<uint16_t> TCompileRun::Words() const {
    const TPgm& pgm = chip.Model.Pgm;
    return {pgm.Words.begin(), pgm.Words.begin() + (pgm.Highest + 1)};
}

TCompiled CompilePage(const TTestPage& page, const std::string& chipName, const std::string& folderName) {
    const auto folder = WorkFolder(folderName);
    TCompileRun run(WritePage(folder, "main.alp", page), chipName);
    TCompiled result;
    try {
        run.compiler.Compile();
        result.Words = run.Words();
        result.Result = run.compiler.ResultText();
    } catch (const EAbort&) {
        result.Place = run.compiler.LastError();
        result.Error = result.Place.Message;
    }
    return result;
}

} // namespace zk::test
