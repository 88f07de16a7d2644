#pragma once
#include <QString>

#include <filesystem>

class QTextDocument;

namespace zk {
class TFileGroup;
}

namespace zk::dokrano {

enum class TExportKind {
    Rtf,
    Text,        // Windows-1251, lines wrapped at 80 columns
    UnicodeText, // UTF-16LE with a byte-order mark, wrapped alike
    HtmlCss,     // HTML with a style sheet
    HtmlInline,  // HTML with the formats on each element
};

// The page title of HTML exports of one item.
inline const QString ItemHtmlTitle = QString::fromUtf8("Файл ДК");

// The lines of the document's text, tables' cells separated by tabs, each at most Width
// characters (broken at blanks where one is near).
QStringList WrappedTextLines(const QTextDocument& document, int width = 80);
// The same lines unbroken, joined by line feeds: the text a copy gives other programs, in which
// a picture stands for nothing.
QString TextOf(const QTextDocument& document);

// The document as HTML; its pictures go to Files, beside Target as "img<n>.png" ("img<n>.jpg"
// for a JPEG picture), each taking the next number no file has yet and no name of Target's own.
QString HtmlOf(const QTextDocument& document, const QString& title, bool styleSheet,
               const std::filesystem::path& target, TFileGroup& files);

// The document as HTML, with inline formats for other programs unless StyleSheet: its pictures
// inside it, as data: URIs (PNG, or JPEG for a JPEG picture).
QString HtmlWithPicturesInside(const QTextDocument& document, const QString& title = QString(), bool styleSheet = false);

// Writes Document to Target in the chosen form, with the pictures of HTML beside it (inside it
// when Target is written in place: a device, a FIFO, a descriptor), through Files, and commits
// them: Target and the pictures are replaced together or not at all (nor any file Files keeps).
// Throws std::filesystem::filesystem_error when a file cannot be written.
void ExportDocument(const QTextDocument& document, TExportKind kind, const std::filesystem::path& target,
                    const QString& title, TFileGroup& files);
void ExportDocument(const QTextDocument& document, TExportKind kind, const std::filesystem::path& target,
                    const QString& title = ItemHtmlTitle);

} // namespace zk::dokrano
