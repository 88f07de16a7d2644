// zk-merge-manifest MARKER NEW: prints the manifest that an install writes over MARKER, NEW
// holding what this install made; says on the error output why nothing of the earlier one is
// kept. Exits 1 when the uninstaller could not read NEW.
// zk-merge-manifest --check-prefix PREFIX: exits 1, saying why, when the uninstaller would
// refuse to remove an installation in PREFIX (the home folder is $HOME, as the uninstaller's),
// or could never be told of it: the programs name their folder in Unicode, so a prefix that is
// no UTF-8 is never registered.
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "uninstallzk/EarlierManifest.h"
#include "uninstallzk/FolderTree.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "usage: zk-merge-manifest MARKER NEW | --check-prefix PREFIX\n";
        return 2;
    }
    if (std::string_view(argv[1]) == "--check-prefix") {
        if (!zk::CodePage::IsUtf8(argv[2])) {
            std::cerr << "a prefix that is no UTF-8 cannot be registered for the uninstaller\n";
            return 1;
        }
        const char* home = std::getenv("HOME");
        if (!zk::IsRefusedPrefix(argv[2], home ? home : "")) return 0;
        std::cerr << argv[2] << ": the uninstaller removes nothing from /, /usr, /opt, the home folder or a folder "
                                "above it\n";
        return 1;
    }
    std::optional<zk::TManifest> installed;
    try {
        installed = zk::ParseManifest(zk::ReadInputFile(argv[2]));
    } catch (const std::system_error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    if (!installed) {
        std::cerr << argv[2] << ": the uninstaller could not read this manifest\n";
        return 1;
    }
    zk::TDiskFileSystem disk;
    const zk::TInstallManifest manifest = zk::WithEarlierManifest(disk, argv[1], *installed);
    for (const std::string& warning : manifest.Warnings) std::cerr << warning << '\n';
    std::cout << zk::ManifestText(manifest.Manifest);
    return 0;
}
