// dokrano-tool: looks into, copies, exports and builds Dokrano documents without windows.
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "dokrano/DkFile.h"
#include "dokrano/ui/DocumentAssembly.h"
#include "dokrano/ui/ItemExport.h"
#include "dokrano/ui/Paginator.h"
#include "dokrano/ui/RtfDocument.h"
#include "dokrano/ui/TemplateSource.h"
#include "tools/common/HeadlessQt.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zk::dokrano;

const char* const usage =
    "usage: dokrano-tool dump FILE.dk\n"
    "       dokrano-tool roundtrip [--reencode] IN.dk OUT.dk\n"
    "       dokrano-tool export FILE.dk NUMBER --rtf|--txt|--utxt|--html|--html-css OUT\n"
    "       dokrano-tool build-template SOURCE.txt OUT.dk\n"
    "       dokrano-tool assemble FILE.dk --rtf|--txt|--utxt|--html|--html-css|--pdf OUT\n";

struct EUsage {};

std::string Utf8(const std::string& cp1251) { return zk::CodePage::ToUtf8(cp1251); }

std::string PlainText(const std::string& rtf) {
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    return document.toPlainText().toStdString();
}

void Dump(const std::vector<TDocumentItem>& items, const std::string& number, size_t level) {
    for (size_t i = 0; i < items.size(); ++i) {
        const TDocumentItem& item = items[i];
        const std::string itemNumber = number + std::to_string(i + 1) + ".";
        const std::string indent(2 * level, ' ');
        std::cout << indent << itemNumber << ' ' << Utf8(item.Title) << '\n'
                  << indent << "  images " << item.ImageIndex << ' ' << item.SelectedIndex << ' ' << item.StateIndex << ' '
                  << item.OverlayIndex << ", kind " << int(item.CheckBoxKind) << ", checked " << item.Checked
                  << ", grayed " << item.Grayed << ", expanded " << int(item.Expanded) << ", value " << item.NodeValue
                  << ", body " << item.Body.size() << " bytes, title RTF " << item.TitleRTF.size() << " bytes, "
                  << item.Children.size() << " children\n";
        std::string text = PlainText(item.Body);
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            std::cout << indent << "  | " << text.substr(at, end - at) << '\n';
            at = end + 1;
        }
        Dump(item.Children, itemNumber, level + 1);
    }
}

void Reencode(std::vector<TDocumentItem>& items) {
    for (TDocumentItem& item : items) {
        QTextDocument document;
        ReadRtfDocument(item.Body, document);
        item.Body = WriteRtfDocument(document);
        Reencode(item.Children);
    }
}

// "1.2.3" (a final point allowed) to the item's path.
TItemPath ItemPath(const std::string& number) {
    TItemPath path;
    size_t at = 0;
    while (at < number.size()) {
        size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(number.substr(at), &used);
        } catch (const std::exception&) {
            throw EUsage();
        }
        if (value == 0 || used == 0 || !std::isdigit(static_cast<unsigned char>(number[at]))) throw EUsage();
        path.push_back(value - 1);
        at += used;
        if (at < number.size() && number[at++] != '.') throw EUsage();
    }
    if (path.empty()) throw EUsage();
    return path;
}

// Out replaced by Bytes, unless it is a file the run read.
void WriteOutput(const fs::path& out, std::string_view bytes) {
    zk::TFileGroup files;
    files.Write(out, bytes);
    files.Commit();
}

TExportKind ExportKind(const std::string& option) {
    static const std::map<std::string, TExportKind> kinds = {
        {"--rtf", TExportKind::Rtf},         {"--txt", TExportKind::Text},       {"--utxt", TExportKind::UnicodeText},
        {"--html", TExportKind::HtmlInline}, {"--html-css", TExportKind::HtmlCss}};
    const auto kind = kinds.find(option);
    if (kind == kinds.end()) throw EUsage();
    return kind->second;
}

// The finished specification of In into Document; gives the document's name. The items whose
// bodies do not load whole are told, and the rest goes on.
QString AssembleFile(const std::string& in, QTextDocument& document) {
    const QString name = AssembledName(QString::fromStdString(in));
    for (const QString& failure : AssembleDocument(LoadFromFile(in), name, document))
        std::cerr << failure.toStdString() << '\n';
    return name;
}

// The finished specification of In as the window exports or prints it; a PDF is printed on A4
// and its page count told.
int Assemble(const std::string& in, const std::string& option, const std::string& out) {
    QTextDocument document;
    if (option != "--pdf") {
        const TExportKind kind = ExportKind(option);
        const QString name = AssembleFile(in, document);
        ExportDocument(document, kind, out, name);
        return 0;
    }
    const QString name = AssembleFile(in, document);
    const TPaginator pages(document, QPageSize(QPageSize::A4));
    const QByteArray pdf = pages.Pdf(name + ".dk");
    if (pdf.isEmpty()) {
        std::cerr << "nothing to print in " << in << '\n';
        return 1;
    }
    WriteOutput(out, std::string_view(pdf.constData(), size_t(pdf.size())));
    std::cout << pages.PageCount() << " pages\n";
    return 0;
}

// The file a verb reads, by its place: the word after the verb, after roundtrip's
// --reencode the next one. A document may be named "-x.dk" or "1".
std::string InputOf(const std::vector<std::string>& args) {
    const std::size_t place = args.size() == 4 && args[0] == "roundtrip" && args[1] == "--reencode" ? 2 : 1;
    return place < args.size() ? args[place] : std::string();
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) throw EUsage();
    const std::string& verb = args[0];
    // No output replaces a file the verb reads, nor is more open than its input.
    const zk::TInputRun run(InputOf(args));
    if (verb == "dump" && args.size() == 2) {
        const TDocumentTree tree = LoadFromFile(args[1]);
        std::cout << tree.Items().size() << " top-level items, " << tree.Count() << " in all\n";
        Dump(tree.Items(), "", 0);
        return 0;
    }
    if (verb == "roundtrip" && (args.size() == 3 || (args.size() == 4 && args[1] == "--reencode"))) {
        TDocumentTree tree = LoadFromFile(args[args.size() - 2]);
        if (args.size() == 4) Reencode(tree.Items());
        WriteOutput(args.back(), SaveToStream(tree));
        return 0;
    }
    if (verb == "export" && args.size() == 5) {
        const TExportKind kind = ExportKind(args[3]);
        const TItemPath path = ItemPath(args[2]);
        const TDocumentTree tree = LoadFromFile(args[1]);
        QTextDocument document;
        try {
            ReadRtfDocument(tree.Item(path).Body, document);
        } catch (const std::out_of_range&) {
            std::cerr << "no item " << args[2] << " in " << args[1] << '\n';
            return 1;
        }
        ExportDocument(document, kind, args[4], ItemHtmlTitle);
        return 0;
    }
    if (verb == "assemble" && args.size() == 4) return Assemble(args[1], args[2], args[3]);
    if (verb == "build-template" && args.size() == 3) {
        WriteOutput(args[2], SaveToStream(BuildTemplate(zk::ReadInputFile(args[1]))));
        return 0;
    }
    throw EUsage();
}

} // namespace

int main(int argc, char** argv) {
    zk::tools::PrepareHeadlessQt();
    // Qt sees the program's name alone: the tool's words are its own, a document named
    // "-reverse" included.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsage&) {
        std::cerr << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
