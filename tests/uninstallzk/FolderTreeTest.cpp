#include "FakeFileSystem.h"
#include "tests/support/TestFiles.h"

#include "uninstallzk/EarlierManifest.h"
#include "uninstallzk/FolderTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace zk {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::TFakeFileSystem;
using TKind = TManifestEntry::TKind;

constexpr char kHome[] = "/home/user";

// An installation in /srv/p that made the vendor folder /srv above it, sharing bin with
// another program; its manifest lists what it made.
class FolderTree : public testing::Test {
protected:
    FolderTree() {
        for (const char* folder : {"/home", "/home/user", "/srv", "/srv/p", "/srv/p/bin", "/srv/p/share",
                                   "/srv/p/share/zentrik", "/srv/p/share/zentrik/help"})
            disk_.Folder(folder);
        for (const char* file : {"/srv/p/bin/zentrik", "/srv/p/bin/uninstallzk", "/srv/p/share/zentrik/a.Chp",
                                 "/srv/p/share/zentrik/help/index.html"})
            disk_.File(file, file);
        disk_.File("/srv/p/bin/othertool");
        disk_.Link("/srv/p/share/zentrik/link", "/home/user");
        // The help page is listed as an install made before digests were recorded.
        installation_ = {"/srv/p", "share/zentrik/.zentrik-installation",
                         {"V40",
                          {{TKind::File, "bin/uninstallzk", Sha256Hex("/srv/p/bin/uninstallzk")},
                           {TKind::File, "bin/zentrik", Sha256Hex("/srv/p/bin/zentrik")},
                           {TKind::Folder, "share"}, {TKind::Folder, "share/zentrik"},
                           {TKind::File, "share/zentrik/a.Chp", Sha256Hex("/srv/p/share/zentrik/a.Chp")},
                           {TKind::Link, "share/zentrik/link"},
                           {TKind::Folder, "share/zentrik/help"}, {TKind::File, "share/zentrik/help/index.html"}},
                          0}};
        disk_.File("/srv/p/share/zentrik/.zentrik-installation", ManifestText(installation_.Manifest));
    }

    TRemovalResult Remove() { return RemoveInstallation(disk_, installation_, kHome); }

    TFakeFileSystem disk_;
    TInstallation installation_;
};

TEST_F(FolderTree, DeletesOnlyWhatTheManifestListsAndTheUninstallerAndMarkerLast) {
    disk_.File("/srv/p/share/zentrik/notes.txt");
    // Listed without a digest, a file goes while it is a file, whatever it holds.
    disk_.File("/srv/p/share/zentrik/help/index.html", "edited");
    const TRemovalResult left = Remove();
    EXPECT_EQ(left.Remains, std::vector<std::string>{});
    // What the user put into a folder the install made keeps it, and is named.
    EXPECT_EQ(left.Kept, std::vector<std::string>{"/srv/p/share/zentrik/notes.txt: not made by the installation, kept"});
    const std::vector<std::string> expected = {
        "delete /srv/p/bin/zentrik",         "delete /srv/p/share/zentrik/a.Chp",
        "delete /srv/p/share/zentrik/link",  "delete /srv/p/share/zentrik/help/index.html",
        "delete /srv/p/bin/uninstallzk",     "delete /srv/p/share/zentrik/.zentrik-installation",
        "rmdir /srv/p/share/zentrik/help",   "rmdir /srv/p/share/zentrik",
        "rmdir /srv/p/share",                "rmdir /srv/p"};
    EXPECT_EQ(disk_.Log, expected);
    // What another program put there stays, and so do the folders that hold it.
    for (const char* kept : {"/srv/p/bin/othertool", "/srv/p/share/zentrik/notes.txt", "/home/user"})
        EXPECT_TRUE(disk_.Exists(kept)) << kept;
}

TEST_F(FolderTree, AnEmptiedPrefixGoesWithTheFoldersAboveItThatTheInstallMade) {
    disk_.Erase("/srv/p/bin/othertool");
    installation_.Manifest.Entries.push_back({TKind::Folder, "bin"});
    struct TCase {
        int Above;
        bool SrvGone;
    };
    for (const TCase c : {TCase{0, false}, TCase{1, true}}) {
        TFakeFileSystem disk = disk_;
        installation_.Manifest.Above = c.Above;
        const TRemovalResult left = RemoveInstallation(disk, installation_, kHome);
        EXPECT_TRUE(left.Remains.empty() && left.Kept.empty());
        EXPECT_FALSE(disk.Exists("/srv/p"));
        EXPECT_EQ(disk.Exists("/srv"), !c.SrvGone);
    }
    // The system's shared folders stay, even empty and even when the install made them.
    TFakeFileSystem shared;
    for (const char* folder : {"/usr", "/usr/local", "/usr/local/bin"}) shared.Folder(folder);
    shared.File("/usr/local/bin/zentrik");
    EXPECT_TRUE(RemoveInstallation(shared, {"/usr/local", ".zentrik-installation", {"V40", {{TKind::File, "bin/zentrik"}, {TKind::Folder, "bin"}}, 3}}, kHome).Remains.empty());
    EXPECT_FALSE(shared.Exists("/usr/local/bin"));
    EXPECT_TRUE(shared.Exists("/usr/local"));
}

TEST_F(FolderTree, WhatRemainsKeepsTheUninstallerAndTheMarkerForARetry) {
    struct TCase {
        const char* Name;
        std::function<void(TFakeFileSystem&)> Change;
        std::string Remains;
    };
    const TCase cases[] = {
        {"undeletable", [](TFakeFileSystem& disk) { disk.Stuck.insert("/srv/p/share/zentrik/a.Chp"); },
         "/srv/p/share/zentrik/a.Chp"},
        {"unexaminable", [](TFakeFileSystem& disk) { disk.Unexaminable.insert("/srv/p/share/zentrik/a.Chp"); },
         "/srv/p/share/zentrik/a.Chp: cannot be examined"},
        {"unreadable", [](TFakeFileSystem& disk) { disk.Unreadable.insert("/srv/p/share/zentrik/a.Chp"); },
         "/srv/p/share/zentrik/a.Chp: cannot be examined"},
        {"file edited", [](TFakeFileSystem& disk) { disk.File("/srv/p/share/zentrik/a.Chp", "edited"); },
         "/srv/p/share/zentrik/a.Chp: changed since installation, kept"},
        {"file now a folder", [](TFakeFileSystem& disk) { disk.Replace("/srv/p/share/zentrik/a.Chp", TFakeFileSystem::FolderNode()); },
         "/srv/p/share/zentrik/a.Chp: changed since installation, kept"},
        {"link now a file", [](TFakeFileSystem& disk) { disk.Replace("/srv/p/share/zentrik/link", TFakeFileSystem::FileNode()); },
         "/srv/p/share/zentrik/link: changed since installation, kept"},
        {"folder now a link", [](TFakeFileSystem& disk) { disk.Replace("/srv/p/share/zentrik/help", TFakeFileSystem::LinkNode("/home/user")); },
         "/srv/p/share/zentrik/help: changed since installation, kept"},
        {"bind mount", [](TFakeFileSystem& disk) { disk.Replace("/srv/p/share/zentrik/help", TFakeFileSystem::FolderNode(7)); },
         "/srv/p/share/zentrik/help: a mount point, left alone"},
    };
    for (const TCase& c : cases) {
        TFakeFileSystem disk = disk_;
        c.Change(disk);
        const TRemovalResult left = RemoveInstallation(disk, installation_, kHome);
        EXPECT_EQ(left.Remains, std::vector<std::string>{c.Remains}) << c.Name;
        EXPECT_EQ(left.Kept, std::vector<std::string>{}) << c.Name;
        for (const char* kept : {"/srv/p/bin/uninstallzk", "/srv/p/share/zentrik/.zentrik-installation"})
            EXPECT_TRUE(disk.Exists(kept)) << c.Name << ": " << kept;
        EXPECT_FALSE(disk.Exists("/srv/p/bin/zentrik")) << c.Name;
    }
}

TEST_F(FolderTree, AFolderSwappedForALinkWhileTheWalkRunsLeavesItsTargetAlone) {
    disk_.Folder("/home/user/docs");
    disk_.File("/home/user/docs/index.html");
    disk_.OnStep = [this](const std::string& step) {
        if (step == "delete /srv/p/share/zentrik/a.Chp") {
            disk_.Replace("/srv/p/share/zentrik/help", TFakeFileSystem::LinkNode("/home/user/docs"));
            disk_.OnStep = nullptr;
        }
    };
    EXPECT_EQ(Remove().Remains, std::vector<std::string>{"/srv/p/share/zentrik/help: changed since installation, kept"});
    EXPECT_TRUE(disk_.Exists("/home/user/docs/index.html"));
}

TEST(FolderTreeCheck, RefusesWhatIsNoMarkedInstallationOfTheVersionComparingResolvedPaths) {
    TFakeFileSystem tree;
    for (const char* folder : {"/usr", "/usr/local", "/usr/local/share", "/usr/local/share/zentrik", "/opt", "/data",
                               "/data/home", "/data/home/user", "/data/home/user/menu", "/opt/zk", "/opt/zk/share",
                               "/opt/zk/share/zentrik", "/opt/old", "/opt/bare", "/opt/tagonly", "/opt/bad"})
        tree.Folder(folder);
    tree.Link("/home", "/data/home");
    const std::string manifest = "V40\nfile bin/zentrik\n";
    tree.File("/opt/zk/share/zentrik/.zentrik-installation", manifest);
    tree.File("/usr/local/share/zentrik/.zentrik-installation", manifest);
    tree.File("/data/home/user/menu/.zentrik-installation", "V40\nfile zentrik.desktop\n");
    tree.File("/opt/old/.zentrik-installation", "V31\nfile bin/zentrik\n");
    tree.File("/opt/tagonly/.zentrik-installation", "V40\n");
    tree.File("/opt/bad/.zentrik-installation", "V40\nfile ../../etc/passwd\n");
    tree.Link("/opt/link", "/opt/zk");
    struct TCase {
        const char* Folder;
        const char* Refusal;  // empty when it may be removed
    };
    const TCase cases[] = {
        {"/", "a protected folder"},
        {"/usr", "a protected folder"},
        {"/home", "a protected folder"},
        {"/home/user", "a protected folder"},
        {"/data/home/user", "a protected folder"},
        {"/data/home/user/menu/..", "a protected folder"},
        {"/opt/zk/..", "a protected folder"},
        {"opt/zk", "not an absolute path"},
        {"/opt/old", "no installation marker of V40"},
        {"/opt/bare", "no installation marker of V40"},
        {"/opt/tagonly", "its installation manifest cannot be read"},
        {"/opt/bad", "its installation manifest cannot be read"},
        {"/opt/zk", ""},
        {"/opt/link", ""},
        {"/usr/local", ""},
        {"/home/user/menu", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckInstallation(tree, c.Folder, kHome, "V40").Refusal, c.Refusal) << c.Folder;
    const TInstallationCheck link = CheckInstallation(tree, "/opt/link", kHome, "V40");
    EXPECT_EQ(link.Installation.Folder, "/opt/zk");
    EXPECT_EQ(link.Installation.Marker, "share/zentrik/.zentrik-installation");
    EXPECT_TRUE(CheckInstallation(tree, "/opt/gone", kHome, "V40").Gone);
}

// The install refuses a prefix the uninstaller would refuse, on the disk as it is, whether the
// prefix is there yet or not.
TEST(FolderTreeOnDisk, APrefixIsRefusedWhereTheUninstallerWouldRefuseItsFolder) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path home = dir / "home" / "user";
    fs::create_directories(home);
    fs::create_symlink(home, dir / "to-home");
    fs::create_symlink("/usr", dir / "to-usr");
    const struct {
        std::string Prefix;
        bool Refused;
    } cases[] = {
        {"/", true},
        {"/usr", true},
        {"/usr/", true},
        {"//usr", true},
        {"/usr/local/..", true},
        {"/opt", true},
        {home.string(), true},
        {home.string() + "/", true},
        {(dir / "home").string(), true},
        {(dir / "to-home").string(), true},
        {(dir / "to-usr").string(), true},
        {(dir / "home" / "user" / ".." / "user").string(), true},
        {"/usr/local", false},
        {"/opt/zk", false},
        {(home / ".local").string(), false},
        {(home / "new" / "zk").string(), false},
        {(dir / "to-usr" / "local").string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRefusedPrefix(c.Prefix, home.string()), c.Refused) << c.Prefix;
    EXPECT_TRUE(IsRefusedPrefix((dir / "home").string(), (dir / "to-home").string())) << "the home followed too";
}

TEST(Manifest, ReadsDigestsAndRefusesControlCharacters) {
    const std::string digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    using TEntries = std::vector<TManifestEntry>;
    struct TCase {
        std::string Text;
        std::optional<TEntries> Entries;  // nothing when unreadable
    };
    const TCase cases[] = {
        {"V40\nfile bin/zentrik " + digest + "\nlink bin/zk\n", TEntries{{TKind::File, "bin/zentrik", digest}, {TKind::Link, "bin/zk"}}},
        // Paths may hold spaces; a digest is the last field of a file line only.
        {"V40\nfile my help/a b " + digest + "\n", TEntries{{TKind::File, "my help/a b", digest}}},
        {"V40\nfile my help/a b\n", TEntries{{TKind::File, "my help/a b"}}},
        {"V40\nfolder a " + digest + "\n", TEntries{{TKind::Folder, "a " + digest}}},
        {"V40\nfile a " + digest.substr(1) + "\n", TEntries{{TKind::File, "a " + digest.substr(1)}}},
        // CR LF line ends read as LF ones.
        {"V40\r\nfile bin/zentrik " + digest + "\r\nlink bin/zk\r\n", TEntries{{TKind::File, "bin/zentrik", digest}, {TKind::Link, "bin/zk"}}},
        // The system would take a path only up to a NUL: bin/othertool is no entry of this one.
        {"V40\nfile bin/zentrik\nfile bin/othertool\0.zentrik-only\n"s, std::nullopt},
        {"V40\nfile bin/a\rb\n", std::nullopt},
        {"V40\nfile bin/a\tb\n", std::nullopt},
        {"V40\nfile bin/a\x7f\n", std::nullopt},
        {"V4\x01\nfile bin/a\n", std::nullopt},
        {"V40\nfile bin/a\n\nfile bin/b\n", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto manifest = ParseManifest(c.Text);
        ASSERT_EQ(manifest.has_value(), c.Entries.has_value()) << c.Text;
        if (!manifest) continue;
        EXPECT_EQ(manifest->Tag, "V40");
        EXPECT_EQ(manifest->Entries, *c.Entries) << c.Text;
        EXPECT_EQ(ParseManifest(ManifestText(*manifest)), manifest) << c.Text;
    }
}

// What an install over a marker keeps of it: the earlier entries exactly when the uninstaller
// reads it.
TEST(Manifest, ZentrikTheUninstallerAndTheInstallReadAMarkerAlike) {
    const fs::path root = test::FreshTestFolder();
    const std::string digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string tail = "file bin/zentrik " + digest + "\n";
    const std::string unreadable = "its installation manifest cannot be read";
    std::string large = "V40\n" + tail;
    while (large.size() <= (1u << 20)) large += "file share/zentrik/f" + std::to_string(large.size()) + "\n";
    struct TCase {
        std::string Marker;
        std::string Refusal;  // empty when it is an installation
    };
    const TCase cases[] = {
        {"V40\n" + tail, ""},
        {"V40\r\nfile bin/zentrik\r\n", ""},
        {"V31\n" + tail, "no installation marker of V40"},
        {"V40\nfile bin/zentrik\0x\n"s, unreadable},
        {"V40\n", unreadable},
        // A path may hold blanks and semicolons; it stays inside the installation.
        {"V40\n" + tail + "file bin/x extra words\nfile share/a;b\nabove 2\n", ""},
        {"V40\n" + tail + "file ../evil\n", unreadable},
        {"V40\n" + tail + "folder /etc\n", unreadable},
        {"V40\n" + tail + "link a//b\n", unreadable},
        {"V40\n" + tail + "file bin/x\nextra words\n", unreadable},
        // Larger than any install writes.
        {large, unreadable},
    };
    const TManifest installed{"V40", {{TKind::File, "bin/zentrik", std::string(64, 'f')}, {TKind::Folder, "bin"}}, 1};
    TDiskFileSystem disk;
    int n = 0;
    for (const TCase& c : cases) {
        const fs::path prefix = root / std::to_string(n++);
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "zentrik");
        const fs::path marker = prefix / "share" / "zentrik" / ".zentrik-installation";
        test::WriteFileBytes(marker, c.Marker);
        EXPECT_EQ(CheckInstallation(disk, prefix.string(), kHome, "V40").Refusal, c.Refusal) << c.Marker;
        EXPECT_EQ(FindInstallation(prefix / "bin", "V40").has_value(), c.Refusal.empty()) << c.Marker;

        const TInstallManifest manifest = WithEarlierManifest(disk, marker.string(), installed);
        const auto earlier = ParseManifest(c.Marker);
        ASSERT_EQ(earlier.has_value(), c.Refusal != unreadable) << c.Marker;
        std::vector<TManifestEntry> kept;
        if (earlier)
            std::copy_if(earlier->Entries.begin(), earlier->Entries.end(), std::back_inserter(kept),
                         [](const TManifestEntry& entry) { return entry.Path != "bin/zentrik"; });
        kept.insert(kept.end(), installed.Entries.begin(), installed.Entries.end());
        EXPECT_EQ(manifest.Manifest, (TManifest{"V40", kept, earlier ? std::max(earlier->Above, 1) : 1})) << c.Marker;
        EXPECT_EQ(manifest.Warnings.size(), earlier ? 0u : 1u) << c.Marker;
        // What the install writes, the uninstaller reads.
        EXPECT_EQ(ParseManifest(ManifestText(manifest.Manifest)), manifest.Manifest) << c.Marker;
    }
}

// An earlier manifest that the new entries would make too large for the uninstaller is not kept.
TEST(Manifest, AnInstallKeepsNothingOfAnEarlierManifestItWouldMakeTooLarge) {
    const fs::path root = test::FreshTestFolder();
    std::string earlier = "V40\n";
    while (earlier.size() < kMaxManifest - 60) earlier += "file share/zentrik/f" + std::to_string(earlier.size()) + "\n";
    test::WriteFileBytes(root / ".zentrik-installation", earlier);
    ASSERT_TRUE(ParseManifest(earlier));
    const TManifest installed{"V40", {{TKind::File, "bin/zentrik", std::string(64, 'f')}, {TKind::Folder, "bin"}}, 0};
    TDiskFileSystem disk;
    const TInstallManifest manifest = WithEarlierManifest(disk, (root / ".zentrik-installation").string(), installed);
    EXPECT_EQ(manifest.Manifest, installed);
    ASSERT_EQ(manifest.Warnings.size(), 1u);
    EXPECT_NE(manifest.Warnings[0].find("too large"), std::string::npos) << manifest.Warnings[0];
}

// A marker that is no regular file, or that is reached through a link, is replaced, and nothing
// of it kept; without one, the install's own manifest is written.
TEST(Manifest, AnInstallKeepsNothingOfAMarkerThatIsNoFile) {
    const fs::path root = test::FreshTestFolder();
    test::WriteFileBytes(root / "foreign", "V40\nfile bin/othertool\n");
    fs::create_symlink(root / "foreign", root / "link");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    const TManifest installed{"V40", {{TKind::File, "bin/zentrik"}}, 0};
    TDiskFileSystem disk;
    for (const char* name : {"link", "fifo"}) {
        const TInstallManifest manifest = WithEarlierManifest(disk, (root / name).string(), installed);
        EXPECT_EQ(manifest.Manifest, installed) << name;
        ASSERT_EQ(manifest.Warnings.size(), 1u) << name;
        EXPECT_NE(manifest.Warnings[0].find("is not a file"), std::string::npos) << name;
    }
    const TInstallManifest fresh = WithEarlierManifest(disk, (root / "missing").string(), installed);
    EXPECT_EQ(fresh.Manifest, installed);
    EXPECT_TRUE(fresh.Warnings.empty());
    // A folder of the marker that is a link is not followed.
    fs::create_directory(root / "share");
    test::WriteFileBytes(root / "share" / ".zentrik-installation", "V40\nfile bin/othertool\n");
    fs::create_directory_symlink(root / "share", root / "linked");
    const TInstallManifest linked = WithEarlierManifest(disk, (root / "linked" / ".zentrik-installation").string(), installed);
    EXPECT_EQ(linked.Manifest, installed);
    EXPECT_EQ(linked.Warnings.size(), 1u);
}

TEST(FolderTreeOnDisk, AFolderSwappedForALinkOnDiskLeavesItsTargetAlone) {
    // The real disk, with the swap made between two steps of the removal.
    class TSwapping final : public IFileSystem {
    public:
        TSwapping(const fs::path& folder, const fs::path& target) : folder_(folder), target_(target) {}
        std::optional<std::string> Resolve(const std::string& path) override { return disk_.Resolve(path); }
        std::unique_ptr<IFolder> OpenFolder(const std::string& path) override {
            if (!swapped_ && path.ends_with("/prefix")) Swap();
            return disk_.OpenFolder(path);
        }

    private:
        void Swap() {
            swapped_ = true;
            fs::rename(folder_, folder_.string() + ".moved");
            fs::create_directory_symlink(target_, folder_);
        }
        TDiskFileSystem disk_;
        fs::path folder_, target_;
        bool swapped_ = false;
    };
    const fs::path root = test::FreshTestFolder();
    const fs::path prefix = root / "prefix";
    fs::create_directories(prefix / "share" / "help");
    fs::create_directories(root / "outside");
    for (const fs::path& file : {prefix / "share" / "help" / "index.html", root / "outside" / "index.html"})
        test::WriteFileBytes(file, "keep");
    const TInstallation installation{prefix.string(), "share/.zentrik-installation",
                                     {"V40", {{TKind::Folder, "share/help"}, {TKind::File, "share/help/index.html"}}, 0}};
    TSwapping swapping(prefix / "share" / "help", root / "outside");
    EXPECT_EQ(RemoveInstallation(swapping, installation, kHome).Remains,
              std::vector<std::string>{prefix.string() + "/share/help: changed since installation, kept"});
    EXPECT_EQ(test::ReadFileBytes(root / "outside" / "index.html"), "keep");
}

TEST(FolderTreeOnDisk, EntriesDeeperThanThePathLimitAreRemoved) {
    // Made one folder at a time: the whole path is longer than the system takes.
    const fs::path root = test::FreshTestFolder();
    fs::create_directories(root / "prefix" / "share");
    const std::string name(200, 'd');
    std::vector<TManifestEntry> entries;
    std::string path = "share";
    int fd = ::open((root / "prefix" / "share").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += '/' + name;
        entries.push_back({TKind::Folder, path});
    }
    const int file = ::openat(fd, "page.html", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
    ASSERT_GT(path.size(), static_cast<size_t>(PATH_MAX));
    entries.push_back({TKind::File, path + "/page.html"});
    entries.push_back({TKind::Folder, "share"});
    TDiskFileSystem disk;
    EXPECT_EQ(RemoveInstallation(disk, {(root / "prefix").string(), "share/.zentrik-installation", {"V40", entries, 0}}, kHome).Remains,
              std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "prefix"));
}

} // namespace
} // namespace zk
