#include "common/FileWrite.h"

#include "common/FileRead.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileWriteTest, ReplacesTheWholeFile) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path target = dir / "page.alg";
    WriteFileReplacing(target, std::string_view("a longer first content"));
    const std::vector<uint8_t> bytes{0, 1, 0xFF, '\r', '\n'};
    WriteFileReplacing(target, bytes);
    EXPECT_EQ(test::ReadFileBytes(target), std::string("\0\1\xFF\r\n", 5));
    EXPECT_EQ(EntriesIn(dir), 1u) << "no temporary file is left";
    WriteFileReplacing(target, std::string_view());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(FileWriteTest, FailureKeepsTheOldFileAndNamesTheTarget) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path target = dir / "kept.ini";
    WriteFileReplacing(target, std::string_view("old"));

    // The temporary file cannot take the content: it goes, the old file stays.
    try {
        const test::TFileSizeLimit limit(4);
        WriteFileReplacing(target, std::string_view("the new content"));
        ADD_FAILURE() << "written";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), target);
        EXPECT_EQ(e.code(), std::errc::file_too_large);
    }
    EXPECT_EQ(test::ReadFileBytes(target), "old");
    EXPECT_EQ(EntriesIn(dir), 1u);

    // A folder in place of the target: nothing is written and the folder stays.
    const fs::path folder = dir / "folder.alg";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(WriteFileReplacing(folder, std::string_view("x")), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(EntriesIn(dir), 2u);

    EXPECT_THROW(WriteFileReplacing(dir / "missing" / "x.alg", std::string_view("x")), fs::filesystem_error);
}

// A link planted beside the target, where temporary files used to go, or at the target
// itself: the file it leads to is never written.
TEST(FileWriteTest, NeverWritesThroughAPlantedLink) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path sentinel = elsewhere / "sentinel";
    test::WriteFileBytes(sentinel, "sentinel");
    const fs::path missing = elsewhere / "created";

    const fs::path besideTarget = dir / "beside.alg";
    fs::create_symlink(sentinel, dir / "beside.alg.tmp~");
    const fs::path danglingTarget = dir / "dangling.alg";
    fs::create_symlink(missing, dir / "dangling.alg.tmp~");
    const fs::path linkTarget = dir / "link.alg";
    fs::create_symlink(sentinel, linkTarget);

    for (const fs::path& target : {besideTarget, danglingTarget, linkTarget}) {
        SCOPED_TRACE(target.filename().string());
        WriteFileReplacing(target, std::string_view("page"));
        EXPECT_FALSE(fs::is_symlink(target)) << "the link at the target is replaced";
        EXPECT_EQ(test::ReadFileBytes(target), "page");
    }
    EXPECT_EQ(test::ReadFileBytes(sentinel), "sentinel");
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    EXPECT_TRUE(fs::is_symlink(dir / "beside.alg.tmp~"));
    EXPECT_EQ(EntriesIn(dir), 6u);
}

TEST(FileWriteTest, TemporaryFilesAreNewFilesOfTheirOwnBesideTheTarget) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path target = dir / "image.hex";
    test::WriteFileBytes(target, "old");
    std::set<fs::path> names;
    {
        TTemporaryFile first(target), second(target);
        for (const TTemporaryFile* file : {&first, &second}) {
            EXPECT_EQ(file->Path().parent_path(), dir);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file->Path())));
            EXPECT_EQ(fs::file_size(file->Path()), 0u);
            names.insert(file->Path());
        }
        first.Write("new");
        first.Commit();
        EXPECT_FALSE(fs::exists(*names.begin()) && fs::exists(*names.rbegin()));
    }
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(EntriesIn(dir), 1u) << "the uncommitted file removes itself";

    // The temporary name stays within the 255 bytes of a name, whatever the target's.
    const fs::path longName = dir / (std::string(240, 'x') + ".alg");
    WriteFileReplacing(longName, std::string_view("page"));
    EXPECT_EQ(test::ReadFileBytes(longName), "page");
}

// The second file cannot be written: neither target changes and no temporary file stays.
TEST(FileWriteTest, GroupReplacesItsFilesOnlyOnceAllAreWritten) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path program = dir / "main.hex";
    const fs::path eeprom = dir / "EE_main.hex";
    test::WriteFileBytes(program, "old program");
    test::WriteFileBytes(eeprom, "old eeprom");
    {
        const test::TFileSizeLimit limit(16);
        TFileGroup group;
        group.Write(program, "new program");
        EXPECT_THROW(group.Write(eeprom, "a far longer new eeprom"), fs::filesystem_error);
    }
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    EXPECT_EQ(test::ReadFileBytes(eeprom), "old eeprom");
    EXPECT_EQ(EntriesIn(dir), 2u);

    {
        TFileGroup group;
        group.Write(program, "new program");   // never committed
    }
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    EXPECT_EQ(EntriesIn(dir), 2u);

    TFileGroup group;
    group.Write(program, "new program");
    group.Write(eeprom, "new eeprom");
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(program), "new program");
    EXPECT_EQ(test::ReadFileBytes(eeprom), "new eeprom");
    EXPECT_EQ(EntriesIn(dir), 2u);
}

// The folders a group makes for its files go with them when it is not committed, those that
// were there before stay, and so does a made folder someone put a file in meanwhile.
TEST(FileWriteTest, GroupRemovesTheFoldersItMadeUnlessCommitted) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_directory(dir / "old");
    {
        TFileGroup group;
        group.MakeFolders(dir / "old" / "new" / "dump/");
        group.MakeFolders(dir / "other" / "." / "dump");
        group.Write(dir / "old" / "new" / "dump" / "flash.bin", "flash");
    }
    EXPECT_EQ(EntriesIn(dir), 1u);
    EXPECT_EQ(EntriesIn(dir / "old"), 0u);
    {
        TFileGroup group;
        group.MakeFolders(dir / "new" / "dump");
        test::WriteFileBytes(dir / "new" / "theirs", "theirs");
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "new" / "theirs"), "theirs");
    EXPECT_FALSE(fs::exists(dir / "new" / "dump"));

    TFileGroup group;
    group.MakeFolders(dir / "made");
    group.Write(dir / "made" / "flash.bin", "flash");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(dir / "made" / "flash.bin"), "flash");
}

TEST(FileWriteTest, GroupRefusesAKeptFileHoweverItIsNamed) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path page = dir / "prog.hex";
    test::WriteFileBytes(page, "page");
    fs::create_hard_link(page, dir / "linked.hex");
    TFileGroup group;
    group.Keep(page);
    for (const fs::path& target : {page, dir / "." / "prog.hex", dir / "linked.hex"}) {
        try {
            group.Write(target, "image");
            ADD_FAILURE() << target << " written";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), target);
        }
    }
    group.Write(dir / "prog.bin", "image");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(page), "page");
    EXPECT_EQ(test::ReadFileBytes(dir / "prog.bin"), "image");
}

TEST(FileWriteTest, IsSameTargetSeesThroughSpellings) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "x.prg", "x");
    EXPECT_TRUE(IsSameTarget(dir / "x.prg", dir / "." / "x.prg"));
    EXPECT_TRUE(IsSameTarget(dir / "new.prg", dir / "new.prg"));
    EXPECT_FALSE(IsSameTarget(dir / "x.prg", dir / "x.hex"));
    fs::create_hard_link(dir / "x.prg", dir / "x.hex");
    EXPECT_TRUE(IsSameTarget(dir / "x.prg", dir / "x.hex"));
}

// Two outputs of one group naming one file, however spelt, would lose the first: the
// second is refused, whether the file is there already or not, and nothing is written.
TEST(FileWriteTest, GroupRefusesAFileItWritesAlready) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "old.hex", "old");
    fs::create_hard_link(dir / "old.hex", dir / "linked.hex");
    fs::create_directory(dir / "sub");
    fs::create_directory_symlink(dir / "sub", dir / "alias");
    struct TCase {
        fs::path First, Second;
    };
    for (const TCase& c : {TCase{dir / "new.hex", dir / "new.hex"}, TCase{dir / "new.hex", dir / "." / "new.hex"},
                           TCase{dir / "sub" / "new.hex", dir / "alias" / "new.hex"},
                           TCase{dir / "old.hex", dir / "sub" / ".." / "old.hex"}, TCase{dir / "old.hex", dir / "linked.hex"}}) {
        TFileGroup group;
        group.Write(c.First, "first");
        try {
            group.Write(c.Second, "second");
            ADD_FAILURE() << c.Second << " written after " << c.First;
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), c.Second);
            EXPECT_EQ(e.code(), TInputFileError::Twice);
        }
        group.Commit();
    }
    EXPECT_FALSE(fs::exists(dir / "new.hex"));
    EXPECT_FALSE(fs::exists(dir / "sub" / "new.hex"));
    EXPECT_EQ(test::ReadFileBytes(dir / "old.hex"), "old");

    TFileGroup group;
    group.Write(dir / "new.hex", "program");
    group.Write(dir / "EE_new.hex", "eeprom");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(dir / "new.hex"), "program");
}

// Within a run, no group replaces a file read through the input reader, however it is
// named, nor one an inner run read after that run ended; outside every run a read keeps
// nothing. Rewrite takes the new content of an input itself.
TEST(FileWriteTest, GroupRefusesEveryFileItsRunRead) {
    const fs::path dir = test::FreshTestFolder();
    for (const char* name : {"main.alp", "chip.Chp", "early.ini", "state"}) test::WriteFileBytes(dir / name, name);
    ReadInputFile(dir / "early.ini");
    const auto refused = [](const fs::path& target) {
        TFileGroup group;
        try {
            group.Write(target, "output");
            return false;
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), target);
            return true;
        }
    };
    {
        const TInputRun outer(dir / "main.alp");
        ReadInputBytes(dir / "main.alp");
        {
            const TInputRun inner(dir / "main.alp");
            ReadInputFile(dir / "." / "chip.Chp");
            EXPECT_TRUE(refused(dir / "main.alp"));
        }
        ReadInputFile(dir / "state");
        EXPECT_TRUE(refused(dir / "chip.Chp"));
        EXPECT_TRUE(refused(dir / "." / "main.alp"));
        EXPECT_FALSE(refused(dir / "early.ini"));
        TFileGroup state;
        state.Rewrite(dir / "state", "new state");
        state.Commit();
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "state"), "new state");
    EXPECT_FALSE(refused(dir / "chip.Chp"));
}

// Within a run, a file one group wrote (an inner run's included) is no later group's output
// nor any reader's input, however it is named; once the run ends it is a file as any other.
TEST(FileWriteTest, ARunKeepsEveryFileItWrote) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_directory(dir / "sub");
    fs::create_directory_symlink(dir / "sub", dir / "alias");
    const auto write = [](const fs::path& target, std::string_view bytes) {
        TFileGroup group;
        group.Write(target, bytes);
        group.Commit();
    };
    {
        const TInputRun outer(dir / "main.alp");
        write(dir / "main.al~", "backup");
        {
            const TInputRun inner(dir / "main.alp");
            write(dir / "sub" / "main.hex", "image");
        }
        for (const fs::path& again : {dir / "." / "main.al~", dir / "alias" / "main.hex", dir / "sub" / ".." / "main.al~"}) {
            SCOPED_TRACE(again);
            try {
                write(again, "trace");
                ADD_FAILURE() << "written twice";
            } catch (const fs::filesystem_error& e) {
                EXPECT_EQ(e.path1(), again);
                EXPECT_EQ(e.code(), TInputFileError::Written);
                EXPECT_NE(std::string(e.what()).find("would replace an output: written earlier in the same run"),
                          std::string::npos)
                    << e.what();
            }
            try {
                ReadInputFile(again);
                ADD_FAILURE() << "read back";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code(), TInputFileError::Written);
                EXPECT_EQ(std::string(e.what()), again.string() + ": written earlier in the same run");
            }
        }
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "main.al~"), "backup");
    EXPECT_EQ(test::ReadFileBytes(dir / "sub" / "main.hex"), "image");
    write(dir / "main.al~", "next backup");
    EXPECT_EQ(ReadInputFile(dir / "main.al~"), "next backup");
}

fs::perms Mode(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }

// A replaced file keeps its mode, a private one from the first byte on; a new file takes
// the process's umask.
TEST(FileWriteTest, AReplacedFileKeepsItsModeAndOwner) {
    const fs::path dir = test::FreshTestFolder();
    using P = fs::perms;
    for (const P mode : {P::owner_read | P::owner_write, P::owner_read | P::owner_write | P::group_read,
                         P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
                         P::owner_read | P::group_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path single = dir / "doc.dk", grouped = dir / "page.alg";
        for (const fs::path& file : {single, grouped}) {
            fs::remove(file);
            WriteFileReplacing(file, std::string_view("old"));
            fs::permissions(file, mode);
        }
        {
            TTemporaryFile temporary(single);
            EXPECT_EQ(Mode(temporary.Path()), mode);
            temporary.Write("new");
            temporary.Commit();
        }
        TFileGroup group;
        group.Write(grouped, "new");
        group.Commit();
        for (const fs::path& file : {single, grouped}) {
            EXPECT_EQ(Mode(file), mode) << file;
            EXPECT_EQ(test::ReadFileBytes(file), "new");
        }
    }
    // The owner too, where the process may give it (the owner's own run cannot).
    const fs::path owned = dir / "owned.dk";
    WriteFileReplacing(owned, std::string_view("old"));
    struct stat before {};
    if (::chown(owned.c_str(), 65534, 65534) == 0 && ::stat(owned.c_str(), &before) == 0) {
        WriteFileReplacing(owned, std::string_view("new"));
        struct stat after {};
        ASSERT_EQ(::stat(owned.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
    const mode_t mask = ::umask(027);
    WriteFileReplacing(dir / "new.ini", std::string_view("x"));
    ::umask(mask);
    EXPECT_EQ(Mode(dir / "new.ini"), P::owner_read | P::owner_write | P::group_read);
}

// A copy takes the mode of what it copies; a file made from another has no group or others
// bit that file lacks, and otherwise the umask's mode or, replacing one, its own. Either is
// no more open than its end from the first byte on.
TEST(FileWriteTest, AModeSourceLimitsTheModeOfTheFileWritten) {
    const fs::path dir = test::FreshTestFolder();
    struct TCase {
        const char* Name;
        TModeSource::TRule Rule;
        mode_t Source;  // 0: no source file
        mode_t Old;     // 0: no file to replace
        mode_t Expected;
    } const cases[] = {
        {"private page, new backup", TModeSource::TRule::Same, 0600, 0, 0600},
        {"group page, open backup", TModeSource::TRule::Same, 0640, 0644, 0640},
        {"shared page, private backup", TModeSource::TRule::Same, 0664, 0600, 0664},
        {"private page, new image", TModeSource::TRule::Within, 0600, 0, 0600},
        {"group page, new image", TModeSource::TRule::Within, 0640, 0, 0640},
        {"others page, new image", TModeSource::TRule::Within, 0604, 0, 0604},
        {"executable page, new image", TModeSource::TRule::Within, 0755, 0, 0644},
        {"private page, open image", TModeSource::TRule::Within, 0600, 0664, 0600},
        {"open page, private image", TModeSource::TRule::Within, 0666, 0600, 0600},
        {"no page, new image", TModeSource::TRule::Within, 0, 0, 0600},
    };
    const test::TUmask mask(022);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path source = dir / "main.alp", single = dir / "main.al~", grouped = dir / "main.hex";
        for (const fs::path& file : {source, single, grouped}) fs::remove(file);
        if (c.Source) {
            WriteFileReplacing(source, std::string_view("page"));
            fs::permissions(source, static_cast<fs::perms>(c.Source));
        }
        for (const fs::path& file : {single, grouped})
            if (c.Old) {
                WriteFileReplacing(file, std::string_view("old"));
                fs::permissions(file, static_cast<fs::perms>(c.Old));
            }
        const TModeSource mode{c.Rule, source};
        {
            TTemporaryFile temporary(single, mode);
            EXPECT_EQ(Mode(temporary.Path()), static_cast<fs::perms>(c.Expected));
            temporary.Write("new");
            temporary.Commit();
        }
        TFileGroup group(mode);
        group.Write(grouped, "new");
        group.Commit();
        for (const fs::path& file : {single, grouped}) EXPECT_EQ(Mode(file), static_cast<fs::perms>(c.Expected)) << file;
    }
    // A copy of a file that is not there is not written.
    fs::remove(dir / "main.alp");
    EXPECT_THROW(WriteFileReplacing(dir / "gone.al~", std::string_view("x"), ModeOf(dir / "main.alp")), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "gone.al~"));
}

// A run's main input is kept though it was read before the run began (a document open in a
// window); a run with none (a document never saved) leaves the mode to the umask.
TEST(FileWriteTest, ARunKeepsItsMainInputReadBeforeIt) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "doc.dk", "doc");
    fs::permissions(dir / "doc.dk", fs::perms::owner_read | fs::perms::owner_write);
    const test::TUmask umask(022);
    {
        const TInputRun run(dir / "doc.dk");
        TFileGroup group;
        EXPECT_THROW(group.Write(dir / "." / "doc.dk", "export"), fs::filesystem_error);
        group.Write(dir / "doc.rtf", "export");
        group.Commit();
    }
    {
        const TInputRun run{fs::path()};
        WriteFileReplacing(dir / "new.rtf", std::string_view("export"));
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "doc.dk"), "doc");
    EXPECT_EQ(Mode(dir / "doc.rtf"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(dir / "new.rtf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

} // namespace
} // namespace zk
