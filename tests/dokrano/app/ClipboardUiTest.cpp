// What a body gives the clipboard and takes from it, and every way a picture comes in.
#include "RichTextFixture.h"
#include "dokrano/ui/AssembledForm.h"
#include "dokrano/ui/Pictures.h"
#include "tests/dokrano/ui/TableDepth.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QUrl>

#include <functional>

#include <sys/stat.h>

namespace zk::dokrano::test {
namespace {

class ClipboardTest : public TRichTextTest {
protected:
    // Writes a picture file of 200 x 100 pixels into the test folder; Truncated: its first half,
    // of which Qt decodes the rows before the cut.
    QString PictureFile(const QString& name, const char* format, bool truncated = false) {
        QImage picture(200, 100, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return Fixture(name, truncated ? bytes.left(bytes.size() / 2) : bytes);
    }

    QByteArray Bytes(const QString& file) const { return QByteArray::fromStdString(zk::test::ReadFileBytes(file.toStdString())); }

    // The written body without its line breaks (pictures' data is broken into lines).
    std::string FlatRtf() const {
        std::string rtf = Rtf();
        std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
        return rtf;
    }

    void Paste(QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }

    void EditorAtEnd(const QString& text) {
        editor->setPlainText(text);
        editor->moveCursor(QTextCursor::End);
    }

    // Pastes what Fill puts into the clipboard's data.
    std::function<void()> Pasting(const std::function<void(QMimeData&)>& fill) {
        return [this, fill] {
            auto* data = new QMimeData;
            fill(*data);
            Paste(data);
        };
    }
};

// The data: URIs of the pictures of HTML, in order.
std::vector<QByteArray> EmbeddedPictures(const QString& html, const QString& type) {
    std::vector<QByteArray> pictures;
    const QString prefix = "src=\"data:" + type + ";base64,";
    for (qsizetype at = html.indexOf(prefix); at >= 0; at = html.indexOf(prefix, at + 1)) {
        const qsizetype start = at + prefix.size();
        pictures.push_back(QByteArray::fromBase64(html.sliced(start, html.indexOf('"', start) - start).toLatin1()));
    }
    return pictures;
}

TEST_F(ClipboardTest, ACopyNamesRtfFromTheStartAndItsHtmlHoldsItsPictures) {
    const QString png = PictureFile("dot.png", "PNG"), jpeg = PictureFile("photo.jpg", "JPEG");
    editor->moveCursor(QTextCursor::End);
    ui.TypedFiles = {IDkUi::TChosenFile{png, 1}, IDkUi::TChosenFile{jpeg, 1}};
    commands->InsertPicture();
    commands->InsertPicture();
    editor->selectAll();
    commands->Copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QStringList formats = copied->formats(); // asked before any format is read
    for (const char* format : {"text/plain", "text/html", "text/rtf"}) EXPECT_TRUE(formats.contains(format)) << format << formats.join(' ').toStdString();
    const QString html = copied->html();
    for (const char* name : {"dkimage:", "dkpict:", "dkinsert:"}) EXPECT_FALSE(html.contains(name)) << name;
    const std::vector<QByteArray> pngs = EmbeddedPictures(html, "image/png"), jpegs = EmbeddedPictures(html, "image/jpeg");
    ASSERT_EQ(pngs.size(), 1u) << html.toStdString();
    EXPECT_EQ(QImage::fromData(pngs[0]), QImage(png).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(jpegs, std::vector<QByteArray>{Bytes(jpeg)}) << "the JPEG file itself";
    EXPECT_EQ(copied->text(), "alpha beta\ngamma") << "a picture stands for nothing in the text";
    EXPECT_NE(copied->data("text/rtf").indexOf("\\jpegblip"), -1);

    // The HTML alone brings both pictures back, the JPEG still JPEG.
    auto* htmlOnly = new QMimeData;
    htmlOnly->setHtml(html);
    EditorAtEnd("x");
    Paste(htmlOnly);
    EXPECT_EQ(Pictures(*editor->document()).size(), 2u);
    EXPECT_NE(FlatRtf().find(Bytes(jpeg).toHex().toStdString()), std::string::npos);
    EXPECT_NE(FlatRtf().find("\\pngblip\\picw200\\pich100"), std::string::npos);

    // The assembled window's copies are alike.
    auto assembled = std::make_unique<QTextDocument>();
    QTextCursor(assembled.get()).insertFragment(QTextDocumentFragment(editor->document()));
    for (const TPicture& picture : Pictures(*assembled))
        assembled->addResource(QTextDocument::ImageResource, QUrl(picture.Format.name()),
                               editor->document()->resource(QTextDocument::ImageResource, QUrl(picture.Format.name())));
    TFrmRtf window(ui, "N.dk", QString(), std::move(assembled));
    window.Editor().selectAll();
    window.Editor().copy();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->formats().contains("text/rtf"));
    EXPECT_EQ(EmbeddedPictures(QApplication::clipboard()->mimeData()->html(), "image/jpeg").size(), 1u);
}

// A JPEG pasted as HTML or as a picture file stays JPEG; pasted HTML's tables nest no deeper
// than the RTF reader's.
TEST_F(ClipboardTest, PastedJpegStaysJpegAndPastedTablesNestToTheLimit) {
    const QString jpeg = PictureFile("photo.jpg", "JPEG");
    const std::vector<std::pair<const char*, std::function<QMimeData*()>>> pastes = {
        {"HTML naming the file", [&] {
             auto* data = new QMimeData;
             data->setHtml("<p>x <img src=\"" + QUrl::fromLocalFile(jpeg).toString() + "\"></p>");
             return data;
         }},
        {"the file's bytes", [&] {
             auto* data = new QMimeData;
             data->setData("image/jpeg", Bytes(jpeg));
             data->setData("image/png", Bytes(PictureFile("other.png", "PNG")));
             return data;
         }},
    };
    for (const auto& [name, data] : pastes) {
        SCOPED_TRACE(name);
        EditorAtEnd("alpha");
        Paste(data());
        EXPECT_EQ(Pictures(*editor->document()).size(), 1u);
        EXPECT_NE(FlatRtf().find("\\jpegblip"), std::string::npos);
        EXPECT_NE(FlatRtf().find(Bytes(jpeg).toHex().toStdString()), std::string::npos);
    }

    EditorAtEnd("alpha");
    auto* nested = new QMimeData;
    nested->setHtml(zk::test::NestedTablesHtml(12));
    Paste(nested);
    EXPECT_EQ(zk::test::TableDepth(*editor->document()), MaxTableDepth);
    EXPECT_TRUE(editor->toPlainText().contains("d12"));
}

// A picture that does not decode whole comes in by no way; the text around it does.
TEST_F(ClipboardTest, APictureThatDoesNotDecodeIsNotInserted) {
    const QString truncated = PictureFile("half.png", "PNG", true);
    const QByteArray garbage = QByteArray("garbage, no picture at all").toHex();
    const QString rtfFile = Fixture("garbage.rtf", "{\\rtf1 before {\\pict\\jpegblip " + garbage + "} after}");
    const auto mime = [this](const std::function<void(QMimeData&)>& fill) { return Pasting(fill); };
    const struct {
        const char* name;
        std::function<void()> bring;
        QString text; // the body after, but for a picture
        QStringList said;
    } cases[] = {
        {"a pasted picture file", mime([&](QMimeData& data) { data.setData("image/png", Bytes(truncated)); }), "alpha", {}},
        {"pasted HTML", mime([&](QMimeData& data) { data.setHtml("before <img src=\"" + truncated + "\"> after"); }),
         "alphabefore  after", {}},
        {"pasted RTF, PNG", mime([&](QMimeData& data) { data.setData("text/rtf", "{\\rtf1 before {\\pict\\pngblip " + garbage + "} after}"); }),
         "alphabefore  after", {}},
        {"pasted RTF, JPEG", mime([&](QMimeData& data) { data.setData("application/rtf", Bytes(rtfFile)); }),
         "alphabefore  after", {}},
        {"a dropped file", mime([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(truncated)}); }), "alpha", {}},
        {"pasted as a picture",
         [&] {
             QMimeData data;
             data.setData("image/png", Bytes(truncated));
             commands->PasteAs(TRichTextCommands::TPasteFormat::Bitmap, data);
         },
         "alpha", {}},
        {"the picture command",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{truncated, 2});
             commands->InsertPicture();
         },
         "alpha",
         {"opentyped|Вставка картинки|" + PictureTypes, "error|Ошибка|Не могу прочитать картинку из файла " + truncated}},
        {"an inserted RTF file",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{rtfFile, 1});
             commands->InsertFile();
         },
         "alphabefore  after", {"opentyped|Вставка файла|" + InsertFileTypes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorAtEnd("alpha");
        c.bring();
        EXPECT_EQ(editor->toPlainText(), c.text);
        EXPECT_EQ(Rtf().find("{\\pict"), std::string::npos);
        EXPECT_EQ(ui.Take(), c.said);
    }
}

// A file is read only when it is a regular one, however it is named: a pipe would wait for a
// writer for ever, a device never end, a folder holds no bytes. The body keeps its text, and a
// command names the file it could not read and why.
TEST_F(ClipboardTest, NothingButARegularFileIsRead) {
    const QString pipe = File("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString refused = "\nэто не обычный файл";
    for (const QString& file : {pipe, QString("/dev/zero"), File("")}) {
        const struct {
            const char* name;
            std::function<void()> bring;
            QString text;
            QStringList said;
        } cases[] = {
            {"a dropped file", Pasting([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(file)}); }), "alpha", {}},
            {"a picture of pasted HTML", Pasting([&](QMimeData& data) { data.setHtml("before <img src=\"" + file + "\"> after"); }),
             "alphabefore  after", {}},
            {"a background of pasted HTML, shown",
             [&] {
                 Pasting([&](QMimeData& data) { data.setHtml("<p style=\"background-image: url(" + file + ")\">shown</p>"); })();
                 QImage shot(editor->viewport()->size(), QImage::Format_RGB32);
                 editor->viewport()->render(&shot);
             },
             "alphashown", {}},
            {"the picture command",
             [&] {
                 ui.TypedFiles.push_back(IDkUi::TChosenFile{file, 2});
                 commands->InsertPicture();
             },
             "alpha", {"opentyped|Вставка картинки|" + PictureTypes, "error|Ошибка|Не могу прочитать картинку из файла " + file + refused}},
            {"the file insertion",
             [&] {
                 ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(InsertFileTypes, "Текстовый файл (ANSI)")});
                 commands->InsertFile();
             },
             "alpha", {"opentyped|Вставка файла|" + InsertFileTypes, "error|Ошибка|Ошибка чтения файла " + file + refused}},
            {"the import",
             [&] {
                 ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(ImportTypes, "Текстовые файлы (ANSI)")});
                 commands->Import();
             },
             "alpha", {"opentyped|Загрузка|" + ImportTypes, "error|Ошибка|Ошибка загрузки " + file + refused}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(file.toStdString() + ", " + c.name);
            EditorAtEnd("alpha");
            c.bring();
            EXPECT_EQ(editor->toPlainText(), c.text);
            EXPECT_TRUE(Pictures(*editor->document()).empty());
            EXPECT_EQ(ui.Take(), c.said);
        }
    }
}

} // namespace
} // namespace zk::dokrano::test
