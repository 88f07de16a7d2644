#include "common/FileWrite.h"

#include "common/FileRead.h"
#include "tests/support/PlainUser.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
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

// A file's access list beyond its mode, as the system stores it: entries of a tag, the
// rights and the user or group named.
struct TAccessEntry {
    uint16_t Tag, Rights;
    uint32_t Id;
};
constexpr uint16_t kOwner = 0x01, kUser = 0x02, kGroup = 0x04, kMask = 0x10, kOthers = 0x20;
constexpr uint32_t kNoId = ~0u;
constexpr const char* kAccessListName = "system.posix_acl_access";

std::string AccessList(std::initializer_list<TAccessEntry> entries) {
    std::string list("\2\0\0\0", 4);
    for (const TAccessEntry& entry : entries)
        for (const uint32_t value : {uint32_t{entry.Tag} | uint32_t{entry.Rights} << 16, entry.Id})
            for (int byte = 0; byte < 4; ++byte) list += static_cast<char>(value >> (8 * byte) & 0xFF);
    return list;
}

std::string AccessListOf(const fs::path& file) {
    char list[256];
    const ssize_t size = ::getxattr(file.c_str(), kAccessListName, list, sizeof list);
    return size > 0 ? std::string(list, static_cast<size_t>(size)) : std::string();
}

// A replaced file keeps its access list, so that a user it names keeps the file and the
// group gets no right that only the list's mask held; a copy takes its source's. One that
// had none gets none, whatever its folder gives new files.
TEST(FileWriteTest, AReplacedFileKeepsItsAccessList) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path page = dir / "page.alg", plain = dir / "plain.alg";
    test::WriteFileBytes(page, "old");
    test::WriteFileBytes(plain, "old");
    ::chmod(page.c_str(), 0600);
    const std::string list =
        AccessList({{kOwner, 6, kNoId}, {kUser, 6, 65534}, {kGroup, 0, kNoId}, {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
    if (::setxattr(page.c_str(), kAccessListName, list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists on " << dir;
    const std::string inherited = AccessList({{kOwner, 6, kNoId}, {kUser, 4, 65534}, {kGroup, 4, kNoId}, {kMask, 4, kNoId},
                                              {kOthers, 0, kNoId}});
    ASSERT_EQ(::setxattr(dir.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
    WriteFileReplacing(page, std::string_view("saved"), {}, TTargetRule::Save);
    WriteFileReplacing(dir / "page.al~", std::string_view("backup"), ModeOf(page));
    WriteFileReplacing(plain, std::string_view("new"));
    for (const fs::path& file : {page, dir / "page.al~"}) {
        EXPECT_EQ(AccessListOf(file), list) << file;
        EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
    }
    EXPECT_EQ(AccessListOf(plain), "");
    EXPECT_EQ(test::ReadFileBytes(page), "saved");

    // An output no more open than its input narrows the owning group and others only: a user
    // the list names may still write it.
    const fs::path image = dir / "page.hex";
    ASSERT_EQ(::removexattr(page.c_str(), kAccessListName), 0);
    const struct {
        mode_t Input;
        std::string Expected;
    } cases[] = {
        {0644, AccessList({{kOwner, 6, kNoId}, {kUser, 6, 65534}, {kGroup, 4, kNoId}, {kMask, 6, kNoId}, {kOthers, 4, kNoId}})},
        {0600, AccessList({{kOwner, 6, kNoId}, {kUser, 6, 65534}, {kGroup, 0, kNoId}, {kMask, 6, kNoId}, {kOthers, 0, kNoId}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        ::chmod(page.c_str(), c.Input);
        test::WriteFileBytes(image, "old");
        const std::string shared =
            AccessList({{kOwner, 6, kNoId}, {kUser, 6, 65534}, {kGroup, 4, kNoId}, {kMask, 6, kNoId}, {kOthers, 4, kNoId}});
        ASSERT_EQ(::setxattr(image.c_str(), kAccessListName, shared.data(), shared.size(), 0), 0);
        TFileGroup group(ModeWithin(page));
        group.Write(image, "new");
        group.Commit();
        EXPECT_EQ(AccessListOf(image), c.Expected);
        EXPECT_EQ(test::ReadFileBytes(image), "new");
    }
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
        {"read-only page, backup refreshed later", TModeSource::TRule::Same, 0444, 0, 0644},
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

// A device or a FIFO is written as the shell writes it, never replaced; a link to one
// stays a link. The content reaches it only at Commit, once every file of the group is
// written.
TEST(FileWriteTest, ADeviceOrAFifoIsWrittenInPlace) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_symlink("/dev/null", dir / "null");
    std::vector<fs::path> devices{dir / "null"};
    // The system's null device as root makes it (a writer that replaced it would replace the system's).
    if (::mknod((dir / "nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) devices.push_back(dir / "nul");
    for (const fs::path& target : devices) {
        WriteFileReplacing(target, std::string_view("discarded"));
        EXPECT_TRUE(fs::is_character_file(target)) << target;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "null"));
    EXPECT_EQ(test::AsPlainUser({}, [] {
                  try {
                      WriteFileReplacing("/dev/null", std::string_view("discarded"));
                      return std::string(fs::is_character_file("/dev/null") ? "" : "replaced");
                  } catch (const std::exception& e) {
                      return std::string(e.what());
                  }
              }),
              "");

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        test::TFifoReader reader(fifo);
        TFileGroup group;
        group.Write(fifo, "through the fifo");
        group.Write(dir / "image.hex", "image");
        EXPECT_EQ(reader.Take(), "") << "written before Commit";
        group.Commit();
        EXPECT_EQ(reader.Take(), "through the fifo");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

    // A link to the process's own descriptor, as /dev/stdout is, here a pipe's end.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), dir / "stdout");
    WriteFileReplacing(dir / "stdout", std::string_view("to the pipe"));
    ::close(pipeEnds[1]);
    char buffer[64];
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    ::close(pipeEnds[0]);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "to the pipe");
    EXPECT_TRUE(fs::is_symlink(dir / "stdout"));

    // A group that fails before Commit leaves the FIFO's reader with nothing.
    {
        test::TFifoReader reader(fifo);
        {
            TFileGroup group;
            group.Write(fifo, "never");
            EXPECT_THROW(group.Write(dir, "x"), fs::filesystem_error);
        }
        EXPECT_EQ(reader.Take(), "");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(EntriesIn(dir), devices.size() + 3) << "no temporary file is left";
}

// A device that fails its write leaves every file of its group as it was, whatever the order
// the group was given its files in.
TEST(FileWriteTest, AFailedDeviceWriteReplacesNoFileOfItsGroup) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_symlink("/dev/full", dir / "EE_main.hex");
    test::WriteFileBytes(dir / "main.hex", "old image");
    test::WriteFileBytes(dir / "main.lst", "old list");
    TFileGroup group;
    group.Write(dir / "main.hex", "new image");
    group.Write(dir / "EE_main.hex", "eeprom");
    group.Write(dir / "main.lst", "new list");
    try {
        group.Commit();
        ADD_FAILURE() << "a full device took the bytes";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_space_on_device) << e.what();
        EXPECT_EQ(e.path1(), dir / "EE_main.hex");
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "main.hex"), "old image");
    EXPECT_EQ(test::ReadFileBytes(dir / "main.lst"), "old list");
    EXPECT_TRUE(fs::is_symlink(dir / "EE_main.hex"));
    EXPECT_EQ(EntriesIn(dir), 3u) << "no temporary file is left";
}

// A process that does not wait for a FIFO's reader (one with windows, which would hang with
// every document they hold) refuses a FIFO no program reads at once and leaves it as it
// was; one that is read gets the bytes.
TEST(FileWriteTest, AFifoNoProgramReadsCanBeRefused) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path fifo = dir / "fifo";
    // In a child, which the switch does not outlive, ended should a write wait after all.
    EXPECT_EQ(test::AsPlainUser({dir}, [&] {
                  ::alarm(5);
                  WaitForFifoReaders(false);
                  std::string failures;
                  if (::mkfifo(fifo.c_str(), 0600) != 0 || ::symlink("fifo", (dir / "to-fifo").c_str()) != 0)
                      return std::string("no FIFO");
                  for (const char* name : {"fifo", "to-fifo"}) {
                      try {
                          WriteFileReplacing(dir / name, std::string_view("lost"));
                          failures += std::string(name) + ": written\n";
                      } catch (const fs::filesystem_error& e) {
                          if (e.code() != TInputFileError::Unread || e.path1() != dir / name)
                              failures += std::string(name) + ": " + e.what() + "\n";
                      }
                  }
                  test::TFifoReader reader(fifo);
                  try {
                      WriteFileReplacing(dir / "to-fifo", std::string_view("read"));
                      if (reader.Take() != "read") failures += "not written with a reader\n";
                  } catch (const fs::filesystem_error& e) {
                      failures += std::string("with a reader: ") + e.what() + "\n";
                  }
                  return failures;
              }),
              "");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir / "to-fifo"));
    EXPECT_EQ(EntriesIn(dir), 2u) << "no temporary file is left";
}

// A name that leads to one of the process's own descriptors (/dev/stdout, /dev/fd/2) is
// written to that descriptor, as the process prints to it, whatever it is open on: a file
// the standard output was sent to gets the bytes after what it holds (appended with ">>"),
// and neither the name nor its links are ever replaced, not even when the descriptor is
// closed.
TEST(FileWriteTest, AProcessesOwnDescriptorIsWrittenAsItPrintsToIt) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path log = dir / "log.txt";
    test::WriteFileBytes(log, "earlier\n");
    const int appended = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(appended, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(appended), dir / "stdout");
    fs::create_symlink("stdout", dir / "to-stdout");
    fs::create_symlink("/dev/fd/" + std::to_string(appended), dir / "fd");
    WriteFileReplacing(dir / "to-stdout", std::string_view("first\n"));
    {
        TFileGroup group;
        group.Write(dir / "fd", "second\n");
        group.Commit();
    }
    ::close(appended);
    EXPECT_EQ(test::ReadFileBytes(log), "earlier\nfirst\nsecond\n");

    // Printed to at its own place: what the process printed before stays.
    const int printed = ::open((dir / "printed.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(printed, 0);
    ASSERT_EQ(::write(printed, "report\n", 7), 7);
    fs::create_symlink("/proc/self/fd/" + std::to_string(printed), dir / "out");
    WriteFileReplacing(dir / "out", std::string_view("image\n"));
    ::close(printed);
    EXPECT_EQ(test::ReadFileBytes(dir / "printed.txt"), "report\nimage\n");

    // Closed now: refused, as the shell refuses it.
    for (const char* name : {"stdout", "out"}) {
        try {
            WriteFileReplacing(dir / name, std::string_view("lost"));
            ADD_FAILURE() << name << " written";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), dir / name);
        }
    }
    for (const char* name : {"stdout", "to-stdout", "fd", "out"}) EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(EntriesIn(dir), 6u) << "no temporary file is left";
}

// A folder, a socket or a block device, at the target or where its link leads, is refused
// before a file of the group is written, and stays as it was.
TEST(FileWriteTest, AnyOtherTargetThatIsNoRegularFileIsRefused) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "to-folder");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const fs::path socket = dir / "socket";
    ASSERT_LT(socket.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<fs::path> targets{dir / "folder", dir / "to-folder", socket};
    // Only root may make a block device.
    if (::mknod((dir / "block").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) targets.push_back(dir / "block");
    test::WriteFileBytes(dir / "main.hex", "old");
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.filename().string());
        const auto before = fs::symlink_status(target).type();
        TFileGroup group;
        group.Write(dir / "main.hex", "new");
        try {
            group.Write(target, "output");
            ADD_FAILURE() << "written";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), target);
            EXPECT_TRUE(e.code() == std::errc::is_a_directory || e.code() == TInputFileError::NotRegular) << e.code();
        }
        group.Commit();
        EXPECT_EQ(fs::symlink_status(target).type(), before);
    }
    ::close(server);
    EXPECT_EQ(test::ReadFileBytes(dir / "main.hex"), "old");
    EXPECT_EQ(EntriesIn(dir), targets.size() + 1);
}

// A backup, a name the user never gave, is made only as a plain file: whatever else is there,
// links followed, is refused at once (a FIFO is not waited on, even where writes wait for a
// FIFO's reader) and stays; a link to a file is replaced as an output's is.
TEST(FileWriteTest, ABackupIsRefusedWhereNoPlainFileIsThere) {
    const fs::path dir = test::FreshTestFolder();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_directory(dir / "folder");
    for (const char* name : {"fifo", "to-fifo", "null", "folder"}) {
        SCOPED_TRACE(name);
        const auto before = fs::symlink_status(dir / name).type();
        try {
            WriteFileReplacing(dir / name, std::string_view("backup"), {}, TTargetRule::Backup);
            ADD_FAILURE() << "written";
        } catch (const fs::filesystem_error& e) {
            EXPECT_TRUE(e.code() == std::errc::is_a_directory || e.code() == TInputFileError::NotRegular) << e.code();
        }
        EXPECT_EQ(fs::symlink_status(dir / name).type(), before);
    }
    test::WriteFileBytes(dir / "page.alg", "page");
    fs::create_symlink(dir / "page.alg", dir / "page.al~");
    WriteFileReplacing(dir / "page.al~", std::string_view("backup"), {}, TTargetRule::Backup);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "page.al~")));
    EXPECT_EQ(test::ReadFileBytes(dir / "page.alg"), "page");
    EXPECT_EQ(EntriesIn(dir), 6u) << "no temporary file is left";
}

// The program's own files (registrations, markers) are never written through nor waited on:
// a FIFO, a device or a link there, one to a folder or to a file it may not write included,
// is replaced; a folder stays.
TEST(FileWriteTest, TheProgramsOwnFileReplacesWhatIsThere) {
    const fs::path dir = test::FreshTestFolder();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "to-fifo");
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink("elsewhere", dir / "to-folder");
    test::WriteFileBytes(dir / "elsewhere" / "locked", "kept");
    ::chmod((dir / "elsewhere" / "locked").c_str(), 0444);
    fs::create_symlink("elsewhere/locked", dir / "to-locked");
    const test::TFifoReader reader(dir / "fifo");  // a writer into it would not wait
    for (const char* name : {"to-fifo", "fifo", "null", "to-folder", "to-locked"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WriteFileIfDifferent(dir / name, "[Desktop Entry]\n"));
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        EXPECT_EQ(test::ReadFileBytes(dir / name), "[Desktop Entry]\n");
        EXPECT_FALSE(WriteFileIfDifferent(dir / name, "[Desktop Entry]\n"));
    }
    fs::create_directory(dir / "folder");
    EXPECT_THROW(WriteFileIfDifferent(dir / "folder", "x"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(EntriesIn(dir / "elsewhere"), 1u);
    EXPECT_EQ(test::ReadFileBytes(dir / "elsewhere" / "locked"), "kept");
}

// A save writes the file its link leads to, through links of links and relative ones, with
// its temporary file in that file's folder; the link stays. A dangling link gets the file it
// names.
TEST(FileWriteTest, ASaveThroughALinkWritesTheFileItLeadsTo) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_directories(dir / "project");
    fs::create_directories(dir / "shared");
    test::WriteFileBytes(dir / "shared" / "page2.alg", "old");
    fs::permissions(dir / "shared" / "page2.alg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("../shared/page2.alg", dir / "project" / "link2.alg");
    fs::create_symlink("link2.alg", dir / "project" / "link3.alg");
    fs::create_symlink("../shared/gone.alg", dir / "project" / "dangling.alg");
    WriteFileReplacing(dir / "project" / "link2.alg", std::string_view("edited"), {}, TTargetRule::Save);
    WriteFileReplacing(dir / "project" / "link3.alg", std::string_view("edited again"), {}, TTargetRule::Save);
    WriteFileReplacing(dir / "project" / "dangling.alg", std::string_view("made"), {}, TTargetRule::Save);
    for (const char* link : {"link2.alg", "link3.alg", "dangling.alg"}) EXPECT_TRUE(fs::is_symlink(dir / "project" / link)) << link;
    EXPECT_EQ(test::ReadFileBytes(dir / "shared" / "page2.alg"), "edited again");
    EXPECT_EQ(fs::status(dir / "shared" / "page2.alg").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(test::ReadFileBytes(dir / "shared" / "gone.alg"), "made");
    EXPECT_EQ(EntriesIn(dir / "project"), 3u);
    EXPECT_EQ(EntriesIn(dir / "shared"), 2u);

    // A run's output keeps replacing the link.
    WriteFileReplacing(dir / "project" / "link2.alg", std::string_view("output"));
    EXPECT_FALSE(fs::is_symlink(dir / "project" / "link2.alg"));
    EXPECT_EQ(test::ReadFileBytes(dir / "shared" / "page2.alg"), "edited again");
}

// The rename over a file needs only its folder's permission: a file its user may not write
// is refused as a read-only folder refuses a new one, whether written alone, in a group,
// through a link or as a save, and stays as it was.
TEST(FileWriteTest, AFileTheUserMayNotWriteIsNeverReplaced) {
    const fs::path dir = test::FreshTestFolder();
    const std::string failures = test::AsPlainUser({dir}, [&] {
        std::string failures;
        const fs::path locked = dir / "locked.dk", free = dir / "free.hex";
        test::WriteFileBytes(locked, "kept");
        test::WriteFileBytes(free, "old");
        ::chmod(locked.c_str(), 0444);
        ::symlink("locked.dk", (dir / "link.dk").c_str());
        const struct {
            const char* What;
            std::function<void()> Write;
        } writes[] = {
            {"alone", [&] { WriteFileReplacing(locked, std::string_view("new")); }},
            {"in a group", [&] {
                 TFileGroup group;
                 group.Write(free, "new");
                 group.Write(locked, "new");
                 group.Commit();
             }},
            {"through a link", [&] { WriteFileReplacing(dir / "link.dk", std::string_view("new")); }},
            {"saved", [&] { WriteFileReplacing(dir / "link.dk", std::string_view("new"), {}, TTargetRule::Save); }},
            {"a copy", [&] { WriteFileReplacing(locked, std::string_view("new"), ModeOf(free)); }},
        };
        for (const auto& write : writes) {
            try {
                write.Write();
                failures += std::string(write.What) + ": written\n";
            } catch (const fs::filesystem_error& e) {
                if (e.code() != std::errc::permission_denied) failures += std::string(write.What) + ": " + e.what() + "\n";
            }
        }
        if (test::ReadFileBytes(locked) != "kept" || test::ReadFileBytes(free) != "old") failures += "a file changed\n";
        if (EntriesIn(dir) != 3) failures += "a temporary file is left\n";
        // Its owner may make it writable again.
        ::chmod(locked.c_str(), 0644);
        WriteFileReplacing(locked, std::string_view("new"));
        if (test::ReadFileBytes(locked) != "new") failures += "not written once writable\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

} // namespace
} // namespace zk
