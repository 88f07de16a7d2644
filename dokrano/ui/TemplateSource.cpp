#include "TemplateSource.h"

#include "HtmlImport.h"
#include "ItemTitle.h"
#include "RtfDocument.h"
#include "common/CodePage.h"

#include <QTextDocument>

#include <sstream>

namespace zk::dokrano {

namespace {

struct TSourceItem {
    size_t level = 0;
    bool expanded = false;
    std::string title; // UTF-8
    std::string html;
    size_t line = 0;
};

[[noreturn]] void Fail(size_t line, const std::string& what) {
    throw ETemplateSource("line " + std::to_string(line) + ": " + what);
}

std::vector<TSourceItem> ParseSource(const std::string& source) {
    std::vector<TSourceItem> items;
    std::istringstream in(source);
    std::string text;
    for (size_t line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.rfind("= ", 0) != 0) {
            if (items.empty()) {
                if (!text.empty() && text[0] != '#') Fail(line, "text before the first item");
                continue;
            }
            items.back().html += text + '\n';
            continue;
        }
        TSourceItem item;
        item.line = line;
        size_t at = 2;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') item.level = item.level * 10 + size_t(text[at++] - '0');
        if (at < text.size() && text[at] == '+') {
            item.expanded = true;
            ++at;
        }
        if (at >= text.size() || text[at] != ' ') Fail(line, "an item line is \"= LEVEL[+] TITLE\"");
        item.title = text.substr(at + 1);
        const size_t previous = items.empty() ? 0 : items.back().level;
        if (item.level < 1 || item.level > previous + 1) Fail(line, "level " + std::to_string(item.level) + " after level " + std::to_string(previous));
        items.push_back(item);
    }
    return items;
}

} // namespace

TDocumentTree BuildTemplate(const std::string& source) {
    TDocumentTree tree;
    TItemPath path;
    for (const TSourceItem& source : ParseSource(source)) {
        const std::string title = CodePage::FromUtf8(source.title);
        if (CodePage::ToUtf8(title) != source.title) Fail(source.line, "the title has a character outside Windows-1251");
        TDocumentItem item;
        item.Title = title;
        item.Expanded = source.expanded ? 1 : 0;
        THtmlDocument body;
        ReadHtmlDocument(QString::fromStdString(source.html), body);
        item.Body = WriteRtfDocument(body);

        path.resize(source.level - 1);
        const size_t index = path.empty() ? tree.Items().size() : tree.Item(path).Children.size();
        tree.Insert(path, index, std::move(item));
        path.push_back(index);
        tree.Item(path).TitleRTF =
            TitleRtf(QString::fromStdString(CodePage::ToUtf8(ItemNumberTitle(tree, path))));
    }
    return tree;
}

} // namespace zk::dokrano
