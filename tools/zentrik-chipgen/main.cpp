// zentrik-chipgen DESCRIPTION.txt [-o OUT.Chp]: builds a binary chip file from a text chip
// description. Without -o the chip file goes beside the description with the extension .Chp.
#include "tools/common/ArgumentReader.h"
#include "zentrik/chip/GeneratorChipFiles.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

struct TOptions {
    std::filesystem::path Input;
    std::optional<std::filesystem::path> Output;
};

TOptions Parse(int argc, char** argv) {
    TOptions o;
    zk::tools::TArgumentReader args(argc, argv);
    while (args.Next()) {
        const std::string& arg = args.Current();
        if (arg == "-o") {
            o.Output = args.Value();
        } else {
            o.Input = args.File(!o.Input.empty(), "description");
        }
    }
    if (o.Input.empty()) throw std::invalid_argument("no description given");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "zentrik-chipgen: " << error.what() << "\nusage: zentrik-chipgen DESCRIPTION.txt [-o OUT.Chp]\n";
        return 2;
    }
    if (!options.Output) {
        options.Output = options.Input;
        options.Output->replace_extension(".Chp");
    }
    try {
        zk::TGeneratorChipFile generator;
        generator.GenerateFile(options.Input, *options.Output);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
