#include "CompilerFixture.h"
#include "tests/support/TestFiles.h"
#include "zentrik/chip/Abort.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// The names and contents of a folder's files; page backups, which opening a page writes,
// left out.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".al~")
            files[entry.path().filename().string()] = fs::is_directory(entry) ? "<folder>" : ReadFileBytes(entry.path());
    return files;
}

TEST(CompilerImagesTest, BothImagesOrNeither) {
    const auto dir = FreshTestFolder();
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP")}), "AT90S2313");
    WriteFileBytes(dir / "main.hex", "older program image");
    fs::create_directory(dir / "EE_main.hex");   // the EEPROM image cannot be written
    const auto before = Snapshot(dir);
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(run.compiler.LastError().Message,
              "Can not to save file \"" + (dir / "EE_main").string() + " \" (Is a directory)");
    EXPECT_EQ(Snapshot(dir), before);
    EXPECT_EQ(run.db.CompiledFor, 0);

    fs::remove(dir / "EE_main.hex");
    WriteFileBytes(dir / "EE_main.hex", "older EEPROM image");

    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    EXPECT_EQ(ReadFileBytes(dir / "main.hex"), ":020000000000FE\r\n:00000001FF\r\n");
    EXPECT_NE(ReadFileBytes(dir / "EE_main.hex"), "older EEPROM image");
}

// A page whose name ends like its image would be replaced by it; the message says why.
TEST(CompilerImagesTest, NoImageReplacesAPageOfTheProject) {
    struct TCase {
        const char* Page;
        const char* Include;
        TOutputType Type;
        const char* Base;   // of the refused image; empty when the build writes its images
    };
    const TCase cases[] = {
        {"prog.hex", "", TOutputType::IntelHex, "prog"},
        {"prog.rom", "", TOutputType::General, "prog"},
        {"prog.hex", "", TOutputType::Binary, ""},
        {"prog.alp", "EE_prog.bin", TOutputType::Binary, "EE_prog"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Page + std::string(" ") + c.Include);
        const auto dir = FreshTestFolder();
        TTestPage main{Vertex(), Field("NOP")};
        if (*c.Include) {
            WritePage(dir, c.Include, {Vertex("Sub"), Field("RET")});
            main.push_back(Field(std::string("Compile: ") + c.Include));
        }
        TCompileRun run(WritePage(dir, c.Page, main), "AT90S2313");
        run.compiler.SetOutputType(c.Type);
        const auto before = Snapshot(dir);
        if (*c.Base) {
            EXPECT_THROW(run.compiler.Compile(), EAbort);
            EXPECT_EQ(run.compiler.LastError().Message,
                      "Can not to save file \"" + (dir / c.Base).string() + " \" (read in the same run)");
            EXPECT_EQ(Snapshot(dir), before);
        } else {
            EXPECT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
            EXPECT_EQ(ReadFileBytes(dir / c.Page), before.at(c.Page));
            EXPECT_TRUE(fs::exists(dir / "prog.bin"));
        }
    }
}

// Nor a file the compile reads: a loaded file named like an image stays as it was.
TEST(CompilerImagesTest, NoImageReplacesAFileTheCompileLoads) {
    struct TCase {
        const char* Loaded;
        TTestPage Page;
        TOutputType Type;
    };
    const TCase cases[] = {
        {"main.hex", {Vertex(), Field("Load: main.hex"), Field("NOP")}, TOutputType::IntelHex},
        {"EE_main.bin", {TextHead("EEPROM:"), TextLine("Load: EE_main.bin"), Vertex(), Field("NOP")}, TOutputType::Binary},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Loaded);
        const auto dir = FreshTestFolder();
        WriteFileBytes(dir / c.Loaded, "loaded");
        TCompileRun run(WritePage(dir, "main.alp", c.Page), "AT90S2313");
        run.compiler.SetOutputType(c.Type);
        const auto before = Snapshot(dir);
        EXPECT_THROW(run.compiler.Compile(), EAbort);
        EXPECT_EQ(run.compiler.LastError().Message,
                  "Can not to save file \"" + (dir / fs::path(c.Loaded).stem()).string() + " \" (read in the same run)");
        EXPECT_EQ(Snapshot(dir), before);
    }
}

} // namespace
} // namespace zk::test
