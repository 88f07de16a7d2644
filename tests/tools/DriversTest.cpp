#include "tests/support/Command.h"
#include "tests/support/PlainUser.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Tool(const std::string& name) { return Quoted(fs::path(ZK_TOOLS_BINARY_DIR) / name / name); }

// The value line "KEY=..." of a driver's output at or after from, "none" without one.
std::string Line(const std::string& output, const std::string& key, size_t from = 0) {
    const std::string text = "\n" + output;
    const size_t at = text.find("\n" + key + "=", from);
    return at == std::string::npos ? std::string("none") : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The names and contents of a folder's files; a folder in it shows by its name.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : ReadFileBytes(entry.path());
    return files;
}

// What the drivers must refuse: each run ends at once with a message and a non-zero exit,
// and the work folder stays as it was. Inputs too large to compare live beside it.
class DriverRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = FreshTestFolder();
        work = root / "work";
        large = root / "large";
        fs::create_directories(work);
        fs::create_directories(large);

        // An EEPROM image far larger than the program image.
        WriteFileBytes(work / "ee.bin", std::string(400, '\x5A'));
        WritePage(work, "main.alp", {TextHead("EEPROM:"), TextLine("Load: ee.bin"), Vertex(), Field("NOP")});
        WriteFileBytes(work / "main.hex", "older program image");
        WriteFileBytes(work / "EE_main.hex", "older EEPROM image");
        WritePage(work, "prog.hex", {Vertex(), Field("NOP")});
        // Opening a page writes its backup; with one in place the backup stays the same.
        fs::copy_file(work / "main.alp", work / "main.al~");
        fs::copy_file(work / "prog.hex", work / "prog.al~");
        fs::copy_file(fs::path(ZK_DATA_SOURCE_DIR) / "chips" / "AT90S2313.txt", work / "chip.txt");
        fs::copy_file(work / "chip.txt", work / "chip.Chp");

        // 100 MB without a line end (a sparse file: no disk space used).
        for (const char* name : {"line.alp", "line.hex", "line.txt"}) {
            WriteFileBytes(large / name, "");
            fs::resize_file(large / name, 100'000'000);
        }
    }

    fs::path work;
    fs::path large;
};

TEST_F(DriverRefusals, EndAtOnceAndChangeNothing) {
    const std::string compile = Tool("zentrik-compile"), sim = Tool("zentrik-sim"), chipgen = Tool("zentrik-chipgen");
    const std::string program = Tool("zentrik-program");
    const std::string qorvik = std::string("'") + QORVIK_BINARY + "'";
    const std::string w = work.string() + "/";
    const std::string l = large.string() + "/";
    struct TRow {
        const char* What;
        std::string Command;
        std::string Message;
    };
    const TRow rows[] = {
        // A file size limit of 512 bytes: the program image fits, the EEPROM image does not.
        {"room for one image", "trap '' XFSZ; ulimit -f 1; exec " + compile + " '" + w + "main.alp' --chip ATMega163",
         "Can not to save file \"" + w + "EE_main \""},
        {"page named like its image", compile + " '" + w + "prog.hex' --chip AT90S2313 --output-type 1",
         "Can not to save file \"" + w + "prog \""},
        {"output that is the input", chipgen + " '" + w + "chip.txt' -o '" + w + "./chip.txt'",
         "over its description"},
        {"input named like its output", chipgen + " '" + w + "chip.Chp'", "over its description"},
        {"compile /dev/zero", compile + " /dev/zero --chip AT90S2313", "/dev/zero: not a regular file"},
        {"compile /dev/urandom", compile + " /dev/urandom --chip AT90S2313", "/dev/urandom: not a regular file"},
        {"compile a long line", compile + " '" + l + "line.alp' --chip AT90S2313", "larger than 64 MiB"},
        {"simulate /dev/zero", sim + " --chip AT90S2313 --hex /dev/zero", "/dev/zero: not a regular file"},
        {"simulate a long line", sim + " --chip AT90S2313 --hex '" + l + "line.hex'", "larger than 64 MiB"},
        {"generate from /dev/zero", chipgen + " /dev/zero -o '" + w + "zero.Chp'", "/dev/zero: not a regular file"},
        {"generate from /dev/urandom", chipgen + " /dev/urandom -o '" + w + "random.Chp'",
         "/dev/urandom: not a regular file"},
        {"generate from a long line", chipgen + " '" + l + "line.txt' -o '" + w + "line.Chp'", "larger than 64 MiB"},
        {"convert /dev/zero", qorvik + " -HC -COM 1 9600 /dev/zero", "/dev/zero: not a regular file"},
        {"send /dev/zero", qorvik + " -B -COM 1 9600 /dev/zero", "/dev/zero: not a regular file"},
        {"convert a long line", qorvik + " -HC -COM 1 9600 '" + l + "line.hex'", "larger than 64 MiB"},
        {"no stop to wait for", sim + " --project '" + w + "main.alp' --chip ATMega163 --through-monitor --stops 0",
         "--stops must be above 0"},
        {"a plain run's option through the monitor",
         sim + " --project '" + w + "main.alp' --chip ATMega163 --through-monitor --stop-at 4",
         "--stop-at does not apply with --through-monitor"},
        {"stops without the monitor", sim + " --project '" + w + "main.alp' --chip ATMega163 --stops 2",
         "--stops needs --through-monitor"},
        // Of an option given twice one value would be lost without a word.
        {"compile: a chip twice", compile + " '" + w + "main.alp' --chip AT90S2313 --chip ATMega163",
         "--chip given twice"},
        {"compile: an output type twice", compile + " '" + w + "main.alp' --output-type 1 --output-type 0",
         "--output-type given twice"},
        {"compile: a flag twice", compile + " '" + w + "main.alp' --on-chip-debug --on-chip-debug",
         "--on-chip-debug given twice"},
        {"simulate: a cycle limit twice",
         sim + " --project '" + w + "main.alp' --chip ATMega163 --max-cycles 10 --max-cycles 20",
         "--max-cycles given twice"},
        {"simulate: stops twice",
         sim + " --project '" + w + "main.alp' --chip ATMega163 --through-monitor --stops 2 --stops 3",
         "--stops given twice"},
        {"simulate: a project twice", sim + " --project '" + w + "main.alp' --project '" + w + "prog.hex' --chip ATMega163",
         "--project given twice"},
        {"simulate: a flag twice", sim + " --chip AT90S2313 --hex '" + w + "main.hex' --plain --zero-sram --plain",
         "--plain given twice"},
        {"program: a chip twice", program + " --chip ATMega163 --chip AT90S2313 '" + w + "main.alp' --sim-target",
         "--chip given twice"},
        {"program: a lock twice", program + " --chip AT90S2313 --hex '" + w + "main.hex' --sim-target --lock 1 --lock 0",
         "--lock given twice"},
        {"program: a state file twice",
         program + " --chip AT90S2313 --hex '" + w + "main.hex' --sim-target --sim-state '" + w + "a.state' --sim-state '" +
             w + "b.state'",
         "--sim-state given twice"},
        {"program: a flag twice", program + " --chip AT90S2313 --hex '" + w + "main.hex' --sim-target --sim-target",
         "--sim-target given twice"},
        {"generate: an output twice", chipgen + " chip.txt -o a.Chp -o b.Chp", "zentrik-chipgen: -o given twice"},
        {"generate: no output after -o", chipgen + " chip.txt -o", "zentrik-chipgen: -o needs a value"},
        {"generate: an unknown option", chipgen + " chip.txt -x", "zentrik-chipgen: unknown option -x"},
        {"generate: two descriptions", chipgen + " chip.txt chip.Chp", "zentrik-chipgen: more than one description given"},
        {"generate: no description", chipgen + " -o a.Chp", "zentrik-chipgen: no description given"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        const auto before = Snapshot(work);
        const TCommandRun run = RunCommandStatus("cd '" + w + "' && timeout 20 sh -c \"" + row.Command + "\" 2>&1 </dev/null");
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_NE(run.Status, 124) << "still running after 20 s";
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_EQ(Snapshot(work), before);
        EXPECT_EQ(fs::file_size(large / "line.hex"), 100'000'000u);
    }
}

// A run keeps every file it reads, whichever part of it reads the file: an output that would
// replace one, however it is spelt, is refused, and the project's and the data folder's
// files stay as they were.
TEST(DriverRuns, NoOutputReplacesAFileTheRunReads) {
    const fs::path root = FreshTestFolder();
    const fs::path work = root / "work", data = root / "data";
    fs::create_directories(work);
    fs::create_directories(data);
    fs::copy_file(fs::path(ZK_DATA_BINARY_DIR) / "ATMega163.Chp", data / "ATMega163.Chp");
    WriteFileBytes(data / "t.dcd", "41=61\r\n");
    WriteFileBytes(work / "main.ini", "[EEMacroOptions]\r\nWaitEEWEBefore=1\r\n");
    WriteFileBytes(work / "ee.bin", "EE");
    WritePage(work, "inc.alg", {Vertex("Sub"), Field("RET")});
    WritePage(work, "main.alp",
              {TextHead("EEPROM:"), TextLine("Load: ee.bin"), TextLine("Text DB: \"AB\"(t)"), Vertex(),
               Field("Compile: inc"), Field("NOP")});
    // A compile that loads the file its image would replace.
    WriteFileBytes(work / "load.hex", "older image");
    WritePage(work, "load.alp", {TextHead("EEPROM:"), TextLine("Load: load.hex"), Vertex(), Field("NOP")});
    fs::copy_file(work / "load.alp", work / "load.al~");
    // A compile that loads the backup its own page load writes.
    WritePage(work, "self.alp", {TextHead("EEPROM:"), TextLine("Load: self.al~"), Vertex(), Field("NOP")});
    fs::copy_file(work / "self.alp", work / "self.al~");
    WritePage(work, "incload.alp", {TextHead("EEPROM:"), TextLine("Load: inc.al~"), Vertex(), Field("Compile: inc")});
    fs::copy_file(work / "incload.alp", work / "incload.al~");
    WriteFileBytes(work / "image.hex", ":020000000000FE\n:00000001FF\n");
    WriteFileBytes(work / "eeprom.bin", ":0100000055AA\n:00000001FF\n");

    const std::string env = "ZENTRIK_DATA_DIR=" + Quoted(data) + " ";
    const std::string program = env + Tool("zentrik-program") + " --chip ATMega163 --sim-target --counter off";
    const std::string project = program + " main.alp --sim-state chip.state";
    // The run that leaves the images, backups and state each refused run writes again.
    const TCommandRun first = RunCommandStatus("cd " + Quoted(work) + " && " + project + " 2>&1");
    ASSERT_EQ(first.Status, 0) << first.Output;
    const struct {
        const char* What;
        std::string Command;
        const char* Message;
    } rows[] = {
        {"the chip file", project + " --trace " + Quoted(data / "." / "ATMega163.Chp"), "would replace an input"},
        {"the settings file", project + " --trace ./main.ini", "would replace an input"},
        {"the project", project + " --trace " + Quoted(work / "main.alp"), "would replace an input"},
        {"an included page", project + " --trace inc.alg", "would replace an input"},
        {"a loaded file", project + " --trace ee.bin", "would replace an input"},
        {"a character table", project + " --trace " + Quoted(data / "t.dcd"), "would replace an input"},
        {"the state file", project + " --trace chip.state", "would replace an input"},
        {"the program image", program + " --hex image.hex --trace ../work/image.hex", "would replace an input"},
        {"the EEPROM image", program + " --hex image.hex --eeprom eeprom.bin --dump .", "would replace an input"},
        {"the program image the run wrote", project + " --trace main.hex", "would replace an output"},
        {"the EEPROM image the run wrote", project + " --trace ./EE_main.hex", "would replace an output"},
        {"the page backup the run wrote", project + " --trace " + Quoted(work / "main.al~"), "would replace an output"},
        {"the included page's backup the run wrote", project + " --trace inc.al~", "would replace an output"},
        {"a dump file, in folders the dump made", program + " --hex image.hex --dump new/dump --sim-state new/dump/lock.bin",
         "would replace an output"},
        {"a file the compile loads", env + Tool("zentrik-compile") + " load.alp --chip ATMega163",
         "Can not to save file"},
        {"a backup the compile wrote", env + Tool("zentrik-compile") + " self.alp --chip ATMega163",
         "Can not load file self.al~ (written earlier in the same run)"},
        {"an included page's backup", env + Tool("zentrik-compile") + " incload.alp --chip ATMega163",
         "Can not load file inc.al~ (written earlier in the same run)"},
        {"a file the simulator's compile loads", env + Tool("zentrik-sim") + " --project load.alp --chip ATMega163",
         "Can not to save file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        const auto workBefore = Snapshot(work), dataBefore = Snapshot(data);
        const TCommandRun run = RunCommandStatus("cd " + Quoted(work) + " && " + row.Command + " 2>&1");
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_EQ(Snapshot(work), workBefore);
        EXPECT_EQ(Snapshot(data), dataBefore);
    }
}

// What a driver makes from a private input is private too, whatever the umask: no group or
// others bit the input lacks.
TEST(DriverRuns, OutputsAreNoMoreOpenThanTheirInput) {
    const fs::path dir = FreshTestFolder();
    WritePage(dir, "main.alp", {TextHead("EEPROM:"), TextLine("Table DB: 1, 2, 3"), Vertex(), Field("NOP")});
    WriteFileBytes(dir / "p.hex", ":020000000000FE\n:00000001FF\n");
    WriteFileBytes(dir / "q.hex", ":020000000102FB\n:00000001FF\n");
    fs::copy_file(fs::path(ZK_DATA_SOURCE_DIR) / "chips" / "AT90S2313.txt", dir / "chip.txt");
    const std::string program = Tool("zentrik-program") + " --chip ATMega163 --sim-target";
    const struct {
        const char* Input;
        std::string Command;
        std::vector<std::string> Outputs;  // a folder: every file in it
    } rows[] = {
        {"main.alp", program + " main.alp --trace main.trace --dump main.d --sim-state main.state",
         {"main.hex", "EE_main.hex", "main.al~", "main.trace", "main.d", "main.state"}},
        {"p.hex", program + " --hex p.hex --trace p.trace --dump p.d --sim-state p.state", {"p.trace", "p.d", "p.state"}},
        {"chip.txt", Tool("zentrik-chipgen") + " chip.txt", {"chip.Chp"}},
        {"q.hex", std::string("'") + QORVIK_BINARY + "' -HC -COM 1 9600 q.hex", {"q.prg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Input);
        fs::permissions(dir / row.Input, fs::perms::owner_read | fs::perms::owner_write);
        const TCommandRun run = RunCommandStatus("cd " + Quoted(dir) + " && umask 022 && " + row.Command + " 2>&1 </dev/null");
        ASSERT_EQ(run.Status, 0) << run.Output;
        std::vector<fs::path> files;
        for (const std::string& output : row.Outputs) {
            if (!fs::is_directory(dir / output)) files.push_back(dir / output);
            else for (const auto& entry : fs::directory_iterator(dir / output)) files.push_back(entry.path());
        }
        for (const fs::path& file : files) {
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write)
                << file;
        }
    }
}

// The folder --dump makes takes the run's other outputs too; one of them naming a dump file
// is refused, and the folder goes with the refused run.
TEST(DriverRuns, TheDumpFolderTakesTheRunsOtherOutputs) {
    const fs::path dir = FreshTestFolder();
    WriteFileBytes(dir / "p.hex", ":020000000000FE\n:00000001FF\n");
    const std::string program = "cd " + Quoted(dir) + " && " + Tool("zentrik-program") +
                                " --chip ATMega163 --sim-target --counter off --hex p.hex --dump ";
    const TCommandRun run = RunCommandStatus(program + "out --trace out/trace --sim-state out/chip.state 2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    for (const char* name : {"flash.bin", "trace", "chip.state"}) EXPECT_TRUE(fs::is_regular_file(dir / "out" / name)) << name;

    const TCommandRun refused = RunCommandStatus(program + "new --trace new/flash.bin 2>&1");
    EXPECT_EQ(refused.Status, 1) << refused.Output;
    EXPECT_NE(refused.Output.find("would replace an output: named twice among the outputs [new/flash.bin]"),
              std::string::npos)
        << refused.Output;
    EXPECT_FALSE(fs::exists(dir / "new"));
}

// A wrong command line exits with 2, also where only the loaded chip shows it wrong; a file
// or chip that does not load exits with 1.
TEST(DriverRuns, SimulatorUsageErrorsExitWithTwo) {
    const fs::path dir = FreshTestFolder();
    WriteFileBytes(dir / "p.hex", ":020000000000FE\n:00000001FF\n");
    const std::string hex = " --hex " + Quoted(dir / "p.hex");
    const std::string sim = Tool("zentrik-sim") + " --chip AT90S2313" + hex;
    const struct {
        std::string Command;
        int Status;
        const char* Message;
    } rows[] = {
        {sim + " --max-cycles 10 --max-cycles 20", 2, "--max-cycles given twice"},
        {sim + " --chip ATMega163", 2, "--chip given twice"},
        {sim + " --frobnicate", 2, "unknown option --frobnicate"},
        {sim + " --max-cycles", 2, "--max-cycles needs a value"},
        {sim + " --stops 2", 2, "--stops needs --through-monitor"},
        {sim + " --dump-eeprom 0:80", 2, "--dump-eeprom range lies beyond the EEPROM"},
        {sim + " --max-cycles 0 --dump-eeprom 0:7f", 0, "eeprom="},
        {Tool("zentrik-sim") + " --chip AT90S2313 --hex " + Quoted(dir / "missing.hex"), 1, "missing.hex"},
        {Tool("zentrik-sim") + " --chip NoSuchChip" + hex, 1, "NoSuchChip"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Command);
        const TCommandRun run = RunCommandStatus(row.Command + " 2>&1");
        EXPECT_EQ(run.Status, row.Status) << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("usage: zentrik-sim") != std::string::npos, row.Status == 2) << run.Output;
    }
}

// A chip that is not named, and what only the loaded chip shows wrong in a command line, are
// found before the project's images and page backups are written.
TEST(DriverRuns, ARunRefusedForItsChipWritesNothing) {
    const fs::path root = FreshTestFolder();
    const std::string sim = Tool("zentrik-sim") + " --project main.alp";
    const std::string program = Tool("zentrik-program") + " main.alp --sim-target";
    const struct {
        std::string Command;
        int Status;
        const char* Message;
    } rows[] = {
        {sim + " --chip ATMega163 --dump-sram 0:FFFFF", 2, "--dump-sram range lies beyond the data space"},
        {sim + " --chip ATMega163 --dump-eeprom 0:FFFF", 2, "--dump-eeprom range lies beyond the EEPROM"},
        {sim + " --chip ATMega163 --pin PZ9=1", 2, "no pin PZ9"},
        {sim + " --chip ATMega163 --no-peripherals --pin PB0=1", 2, "no pin PB0"},
        {sim + " --chip AT90S8515 --adc 5", 2, "--adc needs a chip with an ADC and its model"},
        {program + " --chip ATtiny10", 1, "ATtiny10 cannot be programmed through the serial interface"},
        {program + " --chip ATMega163 --fuse NOSUCH=1", 1, "the chip has no writable fuse bit NOSUCH"},
        {Tool("zentrik-compile") + " main.alp", 1, "no chip selected (give --chip NAME)"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Command);
        const fs::path dir = root / std::to_string(++n);
        fs::create_directories(dir);
        WritePage(dir, "main.alp", {Vertex(), Field("NOP")});
        const auto before = Snapshot(dir);
        const TCommandRun run = RunCommandStatus("cd " + Quoted(dir) + " && " + row.Command + " 2>&1");
        EXPECT_EQ(run.Status, row.Status) << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_EQ(Snapshot(dir), before);
    }
}

// Given a project, the simulator compiles it and its stop points stop the run.
TEST(DriverRuns, SimulatorStopsAtAProjectsStopPoint) {
    const fs::path dir = FreshTestFolder();
    const fs::path project = WritePage(dir, "main.alp",
                                       {Vertex(), Field("NOP"), Field("NOP"), Field("NOP", ObjFlag::StopPoint),
                                        Label("End"), Jump("End")});
    const TCommandRun run = RunCommandStatus(Tool("zentrik-sim") + " --project " + Quoted(project) +
                                             " --chip AT90S2313 --max-cycles 1000 2>/dev/null");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("pc=0x0002\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("page=" + project.string() + "\n"), std::string::npos) << run.Output;
    EXPECT_TRUE(fs::exists(dir / "main.hex"));
}

// The driver's default type differs from the window's (binary): its usage says which it is.
TEST(DriverRuns, CompilerUsageNamesTheDefaultOutputType) {
    const TCommandRun run = RunCommandStatus(Tool("zentrik-compile") + " 2>&1");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Output.find("1 Intel HEX (.hex), 2 general (.rom); 1 when not given"), std::string::npos) << run.Output;
}

// The compile's report names a jump whose arrow reaches a label its link name does not say,
// with the page (as the project names it) and the row.
TEST(DriverRuns, CompilerReportsAJumpThatReachesALabelOfAnotherName) {
    const fs::path dir = FreshTestFolder();
    fs::create_directories(dir / "lib");
    WritePage(dir / "lib", "part.alg",
              {Vertex("", 4, 0), Field("r16++"), {'J', "", 0, "A", {16, -1}}, Vertex("", 20, 0), Label("B")});
    const fs::path page = WritePage(dir, "main.alp", {Vertex(), Label("A"), Field("Compile: lib/part")});
    const TCommandRun run = RunCommandStatus(Tool("zentrik-compile") + " " + Quoted(page) + " --chip AT90S2313 2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("\r\n\r\nJumps that reach a label of another name:\r\n"
                              "lib/part.alg, row 3: \"A\" leads to \"B\".\n"),
              std::string::npos)
        << run.Output;
}

// A project that cannot be read is named as it is spelt, Cyrillic letters included.
TEST(DriverRuns, AProjectThatCannotBeReadIsNamedAsItIsSpelt) {
    const fs::path dir = FreshTestFolder();
    fs::create_directory(dir / "Папка");
    const std::string missing = Quoted(dir / "Нет.alp");
    const struct {
        std::string Command;
        const char* Message;
    } rows[] = {
        {Tool("zentrik-compile") + " " + missing + " --chip AT90S2313", "Нет.alp: No such file or directory"},
        {Tool("zentrik-compile") + " " + missing, "Нет.alp: No such file or directory"},
        {Tool("zentrik-sim") + " --chip AT90S2313 --project " + missing, "Нет.alp: No such file or directory"},
        {Tool("zentrik-compile") + " " + Quoted(dir / "Папка") + " --chip AT90S2313", "Папка: not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Command);
        const TCommandRun run = RunCommandStatus(row.Command + " 2>&1");
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find(std::string("column 0: ") + (dir / "").string() + row.Message), std::string::npos)
            << run.Output;
    }
}

// Every file a driver writes goes to a new file of its own first: links planted beside the
// outputs, where temporary files used to go, lead nowhere.
TEST(DriverRuns, WriteNoFileThroughAPlantedLink) {
    const fs::path dir = FreshTestFolder();
    const fs::path page = WritePage(dir, "main.alp", {Vertex(), Field("NOP")});
    fs::copy_file(fs::path(ZK_DATA_SOURCE_DIR) / "chips" / "AT90S2313.txt", dir / "chip.txt");
    WriteFileBytes(dir / "sentinel", "sentinel");
    const char* const outputs[] = {"main.hex", "EE_main.hex", "main.al~", "chip.Chp"};
    for (const char* output : outputs) fs::create_symlink(dir / "sentinel", dir / (std::string(output) + ".tmp~"));
    TCommandRun run = RunCommandStatus(Tool("zentrik-compile") + " " + Quoted(page) + " --chip AT90S2313 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    run = RunCommandStatus(Tool("zentrik-chipgen") + " " + Quoted(dir / "chip.txt") + " -o " + Quoted(dir / "chip.Chp") +
                           " 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(ReadFileBytes(dir / "sentinel"), "sentinel");
    for (const char* output : outputs) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / output))) << output;
}

// An output that leads to a character device or a FIFO (/dev/null, /dev/stdout, links
// followed) is written to as the shell writes it and stays what it was; one that leads to a
// folder or a socket is refused, and no output of the run is written.
TEST(DriverRuns, OutputsToDevicesAndFifosAreWrittenInPlace) {
    const fs::path dir = FreshTestFolder();
    WritePage(dir, "main.alp", {Vertex(), Field("NOP")});
    WriteFileBytes(dir / "image.hex", ":020000000000FE\n:00000001FF\n");
    fs::copy_file(fs::path(ZK_DATA_SOURCE_DIR) / "chips" / "AT90S2313.txt", dir / "chip.txt");
    const std::string programRun = " --chip ATMega163 --sim-target --counter off --hex image.hex", chipgenRun = " chip.txt -o ";
    const std::string program = Tool("zentrik-program") + programRun;
    const std::string chipgen = Tool("zentrik-chipgen") + chipgenRun;
    const std::string roundtrip = Tool("dokrano-tool") + " roundtrip doc.dk ";
    const std::string render = Tool("zentrik-render") + " main.alp --size 40x30 --png ";
    const std::string in = "cd " + Quoted(dir) + " && ";
    // What each writes to a plain file.
    for (const std::string& command : {Tool("dokrano-tool") + " build-template " + Quoted(fs::path(ZK_DATA_SOURCE_DIR) /
                                                                                         "templates" / "data_dk.txt") +
                                           " doc.dk",
                                       program + " --trace plain.trace", chipgen + "plain.Chp", roundtrip + "plain.dk",
                                       render + "plain.png"})
        ASSERT_EQ(RunCommandStatus(in + command + " 2>&1").Status, 0) << command;

    fs::create_symlink("/dev/null", dir / "null");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    struct TRow {
        const char* What;
        std::string Command;
        std::string Output;       // the device or FIFO
        std::string Plain;        // what it gets: the plain file's bytes; empty for a null device
    };
    std::vector<TRow> rows = {
        {"a trace through a link to /dev/null", program + " --trace null", "null", ""},
        {"a chip file to a FIFO", chipgen + "fifo", "fifo", "plain.Chp"},
        {"a document to a FIFO", roundtrip + "fifo", "fifo", "plain.dk"},
        {"a picture through a link to the standard output", render + "stdout", "stdout", "plain.png"},
    };
    // A null device of its own, as only root may make one: a writer that replaced it would
    // replace the system's /dev/null.
    if (::mknod((dir / "nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        rows.push_back({"a trace to a null device", program + " --trace nul", "nul", ""});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        const auto type = fs::symlink_status(dir / row.Output).type();
        TFifoReader reader(dir / "fifo");
        const TCommandRun run = RunCommandStatus(in + row.Command + " 2>/dev/null");
        EXPECT_EQ(run.Status, 0);
        const std::string got = row.Output == "stdout" ? run.Output : reader.Take();
        if (!row.Plain.empty()) {
            EXPECT_TRUE(got == ReadFileBytes(dir / row.Plain)) << got.size() << " bytes";
        }
        EXPECT_EQ(fs::symlink_status(dir / row.Output).type(), type);
    }
    // The plain user runs copies of the drivers with a data folder of their own: the build tree
    // may lie where that user may not go.
    const fs::path plain = dir / "plain";
    fs::create_directories(plain);
    for (const char* tool : {"zentrik-program", "zentrik-chipgen"})
        fs::copy_file(fs::path(ZK_TOOLS_BINARY_DIR) / tool / tool, plain / tool);
    fs::copy_file(fs::path(ZK_DATA_BINARY_DIR) / "ATMega163.Chp", plain / "ATMega163.Chp");
    const std::string plainIn = in + "ZENTRIK_DATA_DIR=" + Quoted(plain) + " ";
    const std::string plainProgram = Quoted(plain / "zentrik-program") + programRun;
    const std::string plainChipgen = Quoted(plain / "zentrik-chipgen") + chipgenRun;
    // As a plain user /dev/null itself, which root's run must not replace either.
    EXPECT_EQ(AsPlainUser({dir}, [&] { return std::to_string(RunCommandStatus(plainIn + plainProgram + " --trace /dev/null").Status); }),
              "0");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // The standard output sent to a file gets what a plain file gets; its link, and as a plain
    // user /dev/stdout itself, stay.
    EXPECT_EQ(RunCommandStatus(in + render + "stdout >captured.png 2>/dev/null").Status, 0);
    EXPECT_TRUE(ReadFileBytes(dir / "captured.png") == ReadFileBytes(dir / "plain.png"));
    EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
    EXPECT_EQ(AsPlainUser({dir}, [&] { return std::to_string(RunCommandStatus(plainIn + plainChipgen + "/dev/stdout >captured.Chp").Status); }),
              "0");
    EXPECT_TRUE(ReadFileBytes(dir / "captured.Chp") == ReadFileBytes(dir / "plain.Chp"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

    fs::create_directory(dir / "folder");
    fs::create_directory_symlink("folder", dir / "to-folder");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket = (dir / "socket").string();
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    socket.copy(address.sun_path, socket.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string Command, Output;
        const char* Message;
    } refusals[] = {
        {program + " --sim-state new.state --trace folder", "folder", "Is a directory"},
        {program + " --sim-state new.state --trace to-folder", "to-folder", "Is a directory"},
        {program + " --trace new.trace --sim-state socket", "socket", "not a regular file"},
        {chipgen + "socket", "socket", "not a regular file"},
        {roundtrip + "to-folder", "to-folder", "Is a directory"},
        {render + "socket", "socket", "not a regular file"},
    };
    const auto before = Snapshot(dir / "folder");
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.Command);
        const auto type = fs::symlink_status(dir / row.Output).type();
        const TCommandRun run = RunCommandStatus(in + row.Command + " 2>&1");
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_EQ(fs::symlink_status(dir / row.Output).type(), type);
        EXPECT_FALSE(fs::exists(dir / "new.state") || fs::exists(dir / "new.trace"));
    }
    ::close(server);
    EXPECT_EQ(Snapshot(dir / "folder"), before);
}

// A compile writes both images or neither: an image that goes to a device that fails leaves the
// other as it was. A page backup, a name the user never gave, is made only as a plain file: a
// FIFO, a device or a folder in its place is left out at once, never waited on or written.
TEST(DriverRuns, ACompileWritesBothImagesOrNeitherAndNoBackupToAFifo) {
    const fs::path dir = FreshTestFolder();
    WritePage(dir, "main.alp", {Vertex(), Field("NOP")});
    const std::string compile = "cd " + Quoted(dir) + " && timeout 20 " + Tool("zentrik-compile") + " main.alp --chip ATMega163";
    WriteFileBytes(dir / "main.hex", "old image");
    fs::create_symlink("/dev/full", dir / "EE_main.hex");
    TCommandRun run = RunCommandStatus(compile + " 2>&1");
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("No space left on device [EE_main.hex]"), std::string::npos) << run.Output;
    EXPECT_EQ(ReadFileBytes(dir / "main.hex"), "old image");
    fs::remove(dir / "EE_main.hex");

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        const char* What;
        std::function<void(const fs::path&)> Make;
    } backups[] = {
        {"a FIFO", [](const fs::path& backup) { ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0); }},
        {"a link to a FIFO", [&](const fs::path& backup) { fs::create_symlink(dir / "fifo", backup); }},
        {"a link to a device", [](const fs::path& backup) { fs::create_symlink("/dev/null", backup); }},
        {"a folder", [](const fs::path& backup) { fs::create_directory(backup); }},
    };
    for (const auto& row : backups) {
        SCOPED_TRACE(row.What);
        const fs::path backup = dir / "main.al~";
        fs::remove(dir / "main.hex");
        fs::remove(backup);
        row.Make(backup);
        const auto type = fs::symlink_status(backup).type();
        run = RunCommandStatus(compile + " 2>&1");
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_TRUE(fs::is_regular_file(dir / "main.hex"));
        EXPECT_EQ(fs::symlink_status(backup).type(), type);
    }
}

// The compile's stack limit holds in the driver as in the window: a push at the end of
// the variables stops the run with the window's message, one above it goes on.
TEST(DriverRuns, SimulatorKeepsTheCompiledStackLimit) {
    for (const bool atLimit : {true, false}) {
        SCOPED_TRACE(atLimit);
        const fs::path dir = FreshTestFolder();
        const fs::path project =
            WritePage(dir, "main.alp",
                      {Vertex(), Field(atLimit ? "$60->r16" : "$61->r16"), Field("r16->SPL"), Field("r16->"),
                       Label("End"), Jump("End")});
        const TCommandRun run = RunCommandStatus(Tool("zentrik-sim") + " --project " + Quoted(project) +
                                                 " --chip AT90S2313 --max-cycles 100 2>/dev/null");
        EXPECT_EQ(run.Status, atLimit ? 2 : 0) << run.Output;
        EXPECT_EQ(run.Output.find("error=Stack pointer: 96, less then Stack limit: 96\n") != std::string::npos, atLimit)
            << run.Output;
        EXPECT_NE(run.Output.find("sp=0x0060\n"), std::string::npos) << run.Output;
    }
}

// A stop right after the OUT to PORTB shows the pin the OUT drove, as the window does.
TEST(DriverRuns, SimulatorShowsAPinTheLastInstructionDrove) {
    std::string pins[2];
    for (const int level : {0, 1}) {
        const fs::path dir = FreshTestFolder();
        const fs::path project = WritePage(dir, "main.alp",
                                           {Vertex(), Field("$01->r16"), Field("r16->DDRB"),
                                            Field(level ? "r16->PORTB" : "r0->PORTB"), Field("NOP", ObjFlag::StopPoint),
                                            Label("End"), Jump("End")});
        const TCommandRun run = RunCommandStatus(Tool("zentrik-sim") + " --project " + Quoted(project) +
                                                 " --chip AT90S2313 --zero-sram --max-cycles 100 2>/dev/null");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const size_t at = run.Output.find("pins=");
        ASSERT_NE(at, std::string::npos) << run.Output;
        pins[level] = run.Output.substr(at + 5, run.Output.find('\n', at) - at - 5);
    }
    ASSERT_EQ(pins[0].size(), pins[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < pins[0].size(); ++i) {
        if (pins[0][i] == pins[1][i]) continue;
        ++differing;
        EXPECT_EQ(pins[1][i], '1');
    }
    EXPECT_EQ(differing, 1u) << pins[0] << " " << pins[1];
}

// The example the help walks through compiles with the chip its desktop file names, and
// its timer interrupt flips PB0 (the ATMega163's pin 1) at every Timer/Counter1 overflow:
// 64 x 65536 cycles after the start, and again as many later.
TEST(DriverRuns, TheShippedExampleCompilesAndBlinks) {
    const fs::path dir = FreshTestFolder();
    fs::copy(fs::path(ZK_DATA_BINARY_DIR) / "examples" / "blink", dir);
    const fs::path project = dir / "blink.alp";
    const TCommandRun compiled = RunCommandStatus(Tool("zentrik-compile") + " " + Quoted(project) + " 2>&1");
    ASSERT_EQ(compiled.Status, 0) << compiled.Output;
    EXPECT_TRUE(fs::exists(dir / "blink.hex"));
    const std::pair<int, char> levels[] = {{4'190'000, '0'}, {4'300'000, '1'}, {8'300'000, '1'}, {8'500'000, '0'}};
    for (const auto& [cycles, level] : levels) {
        const TCommandRun run = RunCommandStatus(Tool("zentrik-sim") + " --project " + Quoted(project) +
                                                 " --max-cycles " + std::to_string(cycles) + " 2>/dev/null");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const size_t at = run.Output.find("\npins=");
        ASSERT_NE(at, std::string::npos) << run.Output;
        EXPECT_EQ(run.Output[at + 6], level) << cycles << " cycles\n" << run.Output;
    }
}

// For on-chip debugging the compiler plants the calls and appends the group's monitor; a
// stop point right after a skip condition or on a jump gets no call and a warning.
TEST(DriverRuns, CompilerWritesTheOnChipDebugImage) {
    const fs::path dir = FreshTestFolder();
    TTestObject jump = Jump("End");
    jump.Flags = ObjFlag::StopPoint;
    const fs::path project = WritePage(dir, "main.alp",
                                       {Vertex(), Field("NOP", ObjFlag::StopPoint), SkipTest("r16=r17", "Skip"),
                                        Field("NOP", ObjFlag::StopPoint), Label("End"), jump});
    const std::string compile = Tool("zentrik-compile") + " " + Quoted(project) + " --output-type 0 --on-chip-debug";
    const TCommandRun run = RunCommandStatus(compile + " --chip ATMega163 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(run.Output.find("stop point after a skip condition is inactive"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("stop point on a jump vector is inactive"), std::string::npos) << run.Output;
    const std::string image = ReadFileBytes(dir / "main.bin");
    const std::string monitor = ReadFileBytes(fs::path(ZK_DATA_BINARY_DIR) / "Monitor1.bin");
    ASSERT_GT(image.size(), monitor.size());
    EXPECT_EQ(image.substr(image.size() - monitor.size()), monitor);
    EXPECT_EQ(image.substr(0, 4), std::string("\x0E\x94\x06\x00", 4)) << "CALL to the monitor at word 6";

    const TCommandRun refused = RunCommandStatus(compile + " --chip AT90S2313 2>&1");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Output.find("AT90S2313 has no on-chip monitor"), std::string::npos) << refused.Output;
}

// The monitor is read as every input is: a FIFO or a folder in its place is refused at once,
// with its name and why, and an image that would replace it is refused.
TEST(DriverRuns, TheMonitorIsAnInputOfTheCompile) {
    const fs::path root = FreshTestFolder();
    const fs::path data = root / "data", monitor = data / "Monitor1.bin";
    fs::create_directories(data);
    fs::copy_file(fs::path(ZK_DATA_BINARY_DIR) / "ATMega163.Chp", data / "ATMega163.Chp");
    const TTestPage page = {Vertex(), Field("NOP", ObjFlag::StopPoint), Label("End"), Jump("End")};
    WritePage(root, "main.alp", page);
    WritePage(data, "Monitor1.alp", page);
    const std::string shipped = ReadFileBytes(fs::path(ZK_DATA_BINARY_DIR) / "Monitor1.bin");
    const std::string compile = "ZENTRIK_DATA_DIR=" + Quoted(data) + " timeout 20 " + Tool("zentrik-compile") +
                                " --chip ATMega163 --output-type 0 --on-chip-debug ";
    const struct {
        const char* What;
        void (*Place)(const fs::path&);
        std::string Project;
        std::string Message;
    } rows[] = {
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "main.alp",
         monitor.string() + "\". (not a regular file)"},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "main.alp",
         monitor.string() + "\". (not a regular file)"},
        {"the image of a project named as the monitor",
         [](const fs::path& at) { fs::copy_file(fs::path(ZK_DATA_BINARY_DIR) / "Monitor1.bin", at); },
         Quoted(data / "Monitor1.alp"), "Can not to save file \"" + data.string() + "/Monitor1 \""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        fs::remove_all(monitor);
        row.Place(monitor);
        const TCommandRun run = RunCommandStatus("cd " + Quoted(root) + " && " + compile + row.Project + " 2>&1");
        EXPECT_EQ(run.Status, 1) << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << run.Output;
        EXPECT_FALSE(fs::exists(root / "main.bin"));
    }
    EXPECT_TRUE(ReadFileBytes(monitor) == shipped) << "the monitor was replaced";
    EXPECT_FALSE(fs::exists(data / "EE_Monitor1.bin"));
}

// Through the monitor the simulator sees the chip only over the port, and at the stop
// point it prints what a plain run prints there.
TEST(DriverRuns, ThroughTheMonitorAStopShowsWhatThePlainRunShows) {
    const fs::path dir = FreshTestFolder();
    const fs::path project = WritePage(dir, "main.alp",
                                       {Vertex(), Field("95->r16"), Field("r16->SPL"), Field("4->r16"),
                                        Field("r16->SPH"), Field("5->r20"), Field("r20->r21"), Field("3->r28"),
                                        Field("r21->r22", ObjFlag::StopPoint), Label("End"), Jump("End")});
    const std::string sim = Tool("zentrik-sim") + " --project " + Quoted(project) + " --chip ATMega163";
    const TCommandRun plain = RunCommandStatus(sim + " --zero-sram --max-cycles 100000 2>/dev/null");
    const TCommandRun linked = RunCommandStatus(sim + " --through-monitor --stops 1 2>&1");
    ASSERT_EQ(plain.Status, 0) << plain.Output;
    ASSERT_EQ(linked.Status, 0) << linked.Output;
    for (const char* key : {"pc", "regs", "sreg", "sp", "page", "element"})
        EXPECT_EQ(Line(linked.Output, key), Line(plain.Output, key)) << key;
    EXPECT_NE(Line(linked.Output, "regs").find("05 05 00"), std::string::npos) << linked.Output;

    const TCommandRun refused = RunCommandStatus(Tool("zentrik-sim") + " --project " + Quoted(project) +
                                                 " --chip AT90S2313 --through-monitor 2>&1");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Output.find("AT90S2313 has no on-chip monitor"), std::string::npos) << refused.Output;
}

// At every stop point the monitor's view equals a plain run stopped there. A plain run stops
// at its first stop point, so the plain project of each stop has only that one.
TEST(DriverRuns, ThroughTheMonitorEveryStopShowsWhatThePlainRunStoppedThereShows) {
    const fs::path dir = FreshTestFolder();
    const auto page = [](int only) -> TTestPage {
        const auto stop = [only](int k) -> uint16_t { return only < 0 || only == k ? ObjFlag::StopPoint : 0; };
        return {TextHead("SRAM:"), TextLine("$100 Total Int8"), Vertex(),
                Field("$5F->r16"), Field("r16->SPL"), Field("4->r16"), Field("r16->SPH"), Field("5->r20"),
                Field("r20->Total", stop(0)), Field("Total->r21"), Field("r21->r22", stop(1)),
                Field("$33->r20"), Field("r20->Total"), Field("r20->r23", stop(2)), Label("End"), Jump("End")};
    };
    // The variables lie in the first 128 bytes of SRAM.
    const std::string options = " --chip ATMega163 --dump-sram 96:223";
    const auto sim = [&](int only) {
        const fs::path folder = dir / (only < 0 ? "all" : "stop" + std::to_string(only));
        fs::create_directories(folder);
        return Tool("zentrik-sim") + " --project " + Quoted(WritePage(folder, "main.alp", page(only))) + options;
    };
    const TCommandRun linked = RunCommandStatus(sim(-1) + " --through-monitor --stops 3 2>&1");
    ASSERT_EQ(linked.Status, 0) << linked.Output;
    size_t block = 0;
    for (int stop = 0; stop < 3; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        const TCommandRun plain = RunCommandStatus(sim(stop) + " --zero-sram --max-cycles 100000 2>/dev/null");
        ASSERT_EQ(plain.Status, 0) << plain.Output;
        block = linked.Output.find("pc=", stop == 0 ? 0 : block + 1);
        ASSERT_NE(block, std::string::npos);
        for (const char* key : {"pc", "regs", "sreg", "sp", "element", "sram"})
            EXPECT_EQ(Line(linked.Output, key, block), Line(plain.Output, key)) << key;
    }
    EXPECT_NE(Line(linked.Output, "sram", block).find(" 33"), std::string::npos) << "Total at the last stop";
}

// Each stop's lines are out as soon as it is read: a run killed while it waits for the next
// stop has printed the ones before.
TEST(DriverRuns, ThroughTheMonitorAStopPrintedSurvivesAKill) {
    const fs::path dir = FreshTestFolder();
    const fs::path project = WritePage(dir, "main.alp",
                                       {Vertex(), Field("$5F->r16"), Field("r16->SPL"), Field("4->r16"),
                                        Field("r16->SPH"), Field("NOP", ObjFlag::StopPoint), Label("End"), Jump("End")});
    WriteFileBytes(dir / "run.sh", "(" + Tool("zentrik-sim") + " --project " + Quoted(project) +
                                       " --chip ATMega163 --through-monitor --stops 2 2>/dev/null & echo $! >pid; wait) |"
                                       " (head -n 6; kill -9 $(cat pid))\n");
    const TCommandRun run = RunCommandStatus("cd " + Quoted(dir) + " && timeout 60 sh run.sh");
    EXPECT_NE(run.Status, 124) << "no stop's lines before the kill";
    EXPECT_NE(Line(run.Output, "element"), "none") << run.Output;
    EXPECT_NE(run.Output.find("pc=0x0004\n"), std::string::npos) << run.Output;
}

// What a stop must never change: each project runs through the monitor to its last stop
// point and plainly to the same statement (its only stop point there), and the keys agree.
TEST(DriverRuns, ThroughTheMonitorAStopChangesNothing) {
    struct TRow {
        const char* What;
        const char* Chip;
        TTestPage Page;
        int Stops;
        std::string Options;
        std::vector<const char*> Keys;
        std::string Expect;   // in the run through the monitor
    };
    const auto stack = [](int high, int low) {
        return TTestPage{Vertex(), Field(std::to_string(low) + "->r16"), Field("r16->SPL"),
                         Field(std::to_string(high) + "->r16"), Field("r16->SPH")};
    };
    const auto join = [](TTestPage page, const TTestPage& more) {
        page.insert(page.end(), more.begin(), more.end());
        return page;
    };
    const auto nops = [](int count) { return TTestPage(static_cast<size_t>(count), Field("NOP")); };
    const TTestPage end = {Label("End"), Jump("End")};
    const uint16_t stop = ObjFlag::StopPoint;
    const std::vector<TRow> rows = {
        // The frame lies one byte above the variables: the monitor's own pushes below it
        // would overwrite them.
        {"pushes below the frame", "ATMega163",
         join(join({TextHead("SRAM:"), TextLine("$10F Last Int8")}, stack(1, 0x25)), join({Field("NOP", stop)}, end)),
         1, "", {}, "error=Stack pointer: #h"},
        // Entry 3 of a table of arrows entered by IJMP ("JMP"), more than 1024 words on.
        {"relay in a jump table", "AT90S8515",
         join(stack(2, 0x5F),
              {Field("$4F->r30"), Field("4->r31"), Field("JMP"), Label("1100"), Jump("E0"), Jump("E1"), Jump("E2"),
               Jump("E3"), Label("E0"), Field("$0A->r20"), Jump("Done"), Label("E1"), Field("$0B->r20"), Jump("Done"),
               Label("E2"), Field("$0C->r20"), Jump("Done"), Label("E3"), Field("$0D->r20"), Jump("Done"),
               Label("Done"), Field("r20->r21", stop), Label("End"), Jump("End")}),
         1, "", {"pc", "regs"}, ""},
        // UART1's data register shares the frame slot of group 2's port E.
        {"UART1 at a resume", "ATMega161",
         join(join(stack(4, 0x5F), {Field("$08->r16"), Field("r16->UCSR1B"), Field("NOP", stop)}),
              join(nops(200), join({Field("UCSR1A->r20"), Field("r20->r21", stop)}, end))),
         2, "", {"pc", "regs"}, ""},
        {"a stop between the halves of TCNT1", "ATMega163",
         join(stack(4, 0x5F), {Field("$12->r16"), Field("r16->TCNT1H"), Field("$34->r16"), Field("r16->TCNT1L", stop),
                               Field("TCNT1L->r20"), Field("TCNT1H->r21"), Field("r20->r22", stop), Label("End"),
                               Jump("End")}),
         2, "", {"pc", "regs"}, ""},
        // A master at fosc/128 has sent one bit of its byte at the stop.
        {"an SPI byte in flight", "ATMega163",
         join(join(stack(4, 0x5F), {Field("$B0->r16"), Field("r16->DDRB"), Field("$53->r16"), Field("r16->SPCR"),
                                    Field("$55->r16"), Field("r16->SPDR"), Field("NOP", stop)}),
              join(nops(1100), join({Field("SPSR->r20"), Field("r20->r21", stop)}, end))),
         2, "", {"pc", "regs"}, ""},
        // A jump past the flash stops the simulated chip: no cycle passes after it. (The
        // program's end differs by the monitor.)
        {"a simulator error", "ATMega163",
         join(stack(4, 0x5F), {Field("0->r30"), Field("$10->r31"), Field("NOP", stop), Field("JMP")}), 2, "", {},
         "error=Program Counter: 4096, out of end of program: "},
        {"registers and SP from the frame", "ATMega163",
         join(stack(4, 0x5F), join({Field("5->r20"), Field("r20->r21", stop)}, end)), 1, " --dump-sram 0:1f",
         {"pc", "sp", "sram"}, ""},
    };
    const fs::path dir = FreshTestFolder();
    int number = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        TTestPage plainPage = row.Page;
        const auto last = std::find_if(plainPage.rbegin(), plainPage.rend(), [](const TTestObject& o) { return o.Flags & ObjFlag::StopPoint; });
        for (auto object = plainPage.rbegin(); object != plainPage.rend(); ++object)
            if (object != last) object->Flags &= static_cast<uint16_t>(~ObjFlag::StopPoint);
        const auto sim = [&](const std::string& name, const TTestPage& page) {
            const fs::path folder = dir / (std::to_string(number) + name);
            fs::create_directories(folder);
            return "timeout 60 " + Tool("zentrik-sim") + " --project " + Quoted(WritePage(folder, "main.alp", page)) +
                   " --chip " + row.Chip + row.Options;
        };
        ++number;
        const TCommandRun linked = RunCommandStatus(sim("linked", row.Page) + " --through-monitor --max-cycles 2000000 --stops " +
                                                    std::to_string(row.Stops) + " 2>&1");
        ASSERT_NE(linked.Status, 124) << "still waiting after 60 s";
        EXPECT_NE(linked.Output.find(row.Expect), std::string::npos) << linked.Output;
        if (row.Keys.empty()) continue;
        const TCommandRun plain = RunCommandStatus(sim("plain", plainPage) + " --zero-sram --max-cycles 200000 2>/dev/null");
        EXPECT_EQ(linked.Status, plain.Status) << linked.Output << plain.Output;
        const size_t block = linked.Output.rfind("\npc=");
        for (const char* key : row.Keys) {
            EXPECT_NE(Line(plain.Output, key), "none") << key << "\n" << plain.Output;
            EXPECT_EQ(Line(linked.Output, key, block == std::string::npos ? 0 : block), Line(plain.Output, key))
                << key << "\n" << linked.Output;
        }
    }
}

} // namespace
} // namespace zk::test
