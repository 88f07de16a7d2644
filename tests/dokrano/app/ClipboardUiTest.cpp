// What a body gives the clipboard and takes from it, and every way a picture comes in.
#include "RichTextFixture.h"
#include "dokrano/ui/AssembledForm.h"
#include "dokrano/ui/Pictures.h"
#include "tests/dokrano/ui/TableDepth.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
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

    // Drops Data on the editor as another program would, at the start of its text.
    void Drop(QMimeData& data) {
        const QPoint at(1, 1);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &drop);
    }

    // Drops Data (then deleted) or pastes it, and lets what either queues run.
    void Bring(QMimeData* data, bool drop) {
        if (drop) {
            Drop(*data);
            delete data;
        } else {
            Paste(data);
        }
        QCoreApplication::processEvents();
    }

    QString Status() const { return main->AStatusPanel3->Text(); }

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

// A picture that does not decode whole comes in by no way; the text around it does. The status
// bar says what was left out and why; a file brought in whole that is refused is told in a box.
TEST_F(ClipboardTest, APictureThatDoesNotDecodeIsNotInserted) {
    const QString truncated = PictureFile("half.png", "PNG", true);
    const QByteArray garbage = QByteArray("garbage, no picture at all").toHex();
    const QString rtfFile = Fixture("garbage.rtf", "{\\rtf1 before {\\pict\\jpegblip " + garbage + "} after}");
    const auto mime = [this](const std::function<void(QMimeData&)>& fill) { return Pasting(fill); };
    const QString one = "Не вставлено картинок: 1 (данные не читаются как картинка)";
    // "Вставить как" with the clipboard holding Bytes as Type.
    const auto pasteAs = [this](TRichTextCommands::TPasteFormat format, const char* type, const QByteArray& bytes) {
        return [this, format, type, bytes] {
            QMimeData data;
            data.setData(type, bytes);
            commands->PasteAs(format, data);
        };
    };
    const struct {
        const char* name;
        std::function<void()> bring;
        QString text; // the body after, but for a picture
        QStringList said;
        QString status;
    } cases[] = {
        {"a pasted picture file", mime([&](QMimeData& data) { data.setData("image/png", Bytes(truncated)); }), "alpha", {}, one},
        {"pasted HTML", mime([&](QMimeData& data) { data.setHtml("before <img src=\"" + truncated + "\"> after"); }),
         "alphabefore  after", {}, one},
        {"pasted HTML naming pictures on the net and in no file",
         mime([&](QMimeData& data) {
             data.setHtml("before <img src=\"https://example.org/a.png\"><img src=\"" + truncated + "\"><img src=\"" +
                          File("missing.png") + "\"> after");
         }),
         "alphabefore  after", {},
         "Не вставлено картинок: 3 (данные не читаются как картинка: 2; адрес в сети не загружается: 1)"},
        {"pasted RTF, PNG", mime([&](QMimeData& data) { data.setData("text/rtf", "{\\rtf1 before {\\pict\\pngblip " + garbage + "} after}"); }),
         "alphabefore  after", {}, one},
        {"pasted RTF, JPEG", mime([&](QMimeData& data) { data.setData("application/rtf", Bytes(rtfFile)); }),
         "alphabefore  after", {}, one},
        {"a dropped file", mime([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(truncated)}); }), "alpha",
         {"error|Ошибка|Ошибка чтения файла " + truncated + "\nкартинка не читается целиком"}, ""},
        {"a dropped RTF file", mime([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(rtfFile)}); }),
         "alphabefore  after", {}, one},
        {"pasted as a picture", pasteAs(TRichTextCommands::TPasteFormat::Bitmap, "image/png", Bytes(truncated)), "alpha", {}, one},
        {"pasted as RTF", pasteAs(TRichTextCommands::TPasteFormat::Rtf, "text/rtf", Bytes(rtfFile)), "alphabefore  after", {}, one},
        {"the picture command",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{truncated, 2});
             commands->InsertPicture();
         },
         "alpha",
         {"opentyped|Вставка картинки|" + PictureTypes, "error|Ошибка|Не могу прочитать картинку из файла " + truncated}, ""},
        {"an inserted RTF file",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{rtfFile, 1});
             commands->InsertFile();
         },
         "alphabefore  after", {"opentyped|Вставка файла|" + InsertFileTypes}, one},
        {"an imported RTF file",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{rtfFile, 1});
             commands->Import();
         },
         "before  after", {"opentyped|Загрузка|" + ImportTypes}, one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorAtEnd("alpha");
        main->ShowStatus("");
        c.bring();
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->toPlainText(), c.text);
        EXPECT_EQ(Rtf().find("{\\pict"), std::string::npos);
        EXPECT_EQ(ui.Take(), c.said);
        EXPECT_EQ(Status(), c.status);
    }
}

// RTF brought in by a paste or a drop that leaves parts out or moves its notes says so in the
// status bar; the commands that read a file say it in their box, once.
TEST_F(ClipboardTest, RtfBroughtInPartlySaysWhatItLeftOut) {
    const QByteArray noted = "{\\rtf1 text{\\footnote note}{\\header head} more}";
    const QString notedFile = Fixture("noted.rtf", noted);
    const QString said = "Загружено не всё (сноски перенесены в конец текста; верхние колонтитулы не загружены)";
    const struct {
        const char* name;
        std::function<void()> bring;
        QStringList box;
        QString status;
    } cases[] = {
        {"pasted RTF", Pasting([&](QMimeData& data) { data.setData("text/rtf", noted); }), {}, said},
        {"a dropped RTF file", Pasting([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(notedFile)}); }), {}, said},
        {"an inserted RTF file",
         [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{notedFile, 1});
             commands->InsertFile();
         },
         {"opentyped|Вставка файла|" + InsertFileTypes, "exclamation|Предупреждение|" + QString(said).replace(" (", "\r(")},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorAtEnd("alpha");
        main->ShowStatus("");
        c.bring();
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->toPlainText().contains("note")) << "the note comes at the end";
        EXPECT_FALSE(editor->toPlainText().contains("head"));
        EXPECT_EQ(ui.Take(), c.box);
        EXPECT_EQ(Status(), c.status);
    }
}

// A file pasted or dropped goes in when it is a picture that decodes, RTF or text; anything
// else (a damaged picture, other binary data) is refused in a box naming it, and nothing of it
// is inserted. Text is what the automatic file insertion reads, unless it holds a zero.
TEST_F(ClipboardTest, APastedOrDroppedFileGoesInOnlyAsAPictureRtfOrText) {
    QByteArray damaged = Bytes(PictureFile("photo.jpg", "JPEG"));
    damaged[0] = 0;
    damaged[1] = 0;
    QByteArray binary(1 << 20, Qt::Uninitialized);
    quint32 seed = 1;
    for (char& byte : binary) {
        seed = seed * 1103515245 + 12345;
        byte = char(seed >> 24);
    }
    const QString notInserted = "\nэто не картинка, не RTF и не текст";
    const struct {
        const char* name;
        QByteArray bytes;
        QString text; // the body after
        int pictures;
        QString refusal; // after "Ошибка чтения файла <file>"
    } cases[] = {
        {"a JPEG without its first two bytes", damaged, "", 0, notInserted},
        {"a megabyte of binary data", binary, "", 0, notInserted},
        {"a zero byte in text", QByteArray("abc\0def", 7), "", 0, notInserted},
        {"a picture", Bytes(PictureFile("dot.png", "PNG")), QString(QChar::ObjectReplacementCharacter), 1, ""},
        {"UTF-8 text with tabs, breaks and a form feed", "При\tвет\r\nмир\f", "При\tвет\nмир", 0, ""},
        {"Windows-1251 text", "\xcf\xf0\xe8", "При", 0, ""},
        {"UTF-16 text", QByteArray("\xff\xfe\x1f\x04\x40\x04", 6), "Пр", 0, ""},
        {"escape sequences", "\x1b[1mbold\x1b[0m", "[1mbold[0m", 0, ""},
        {"UTF-16 without its mark", QByteArray("a\0b\0", 4), "", 0, notInserted},
        {"RTF by its content", "{\\rtf1\\ansi rich\\par}", "rich", 0, ""},
        {"RTF without its closing brace", "{\\rtf1\\ansi rich", "", 0, "\nтекст, параграф или стиль не описан"},
    };
    for (const bool drop : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(drop ? "dropped: " : "pasted: ") + c.name);
            const QString file = Fixture("brought.doc", c.bytes);
            EditorAtEnd("");
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(file)});
            Bring(data, drop);
            EXPECT_EQ(editor->toPlainText(), c.text);
            EXPECT_EQ(int(Pictures(*editor->document()).size()), c.pictures);
            EXPECT_EQ(ui.Take(), c.refusal.isEmpty() ? QStringList() : QStringList{"error|Ошибка|Ошибка чтения файла " + file + c.refusal});
        }
    }

    // Of several files, those that are refused are named in one box; the others go in.
    const QString text = Fixture("text.txt", "words"), data1 = Fixture("one.bin", damaged), data2 = Fixture("two.bin", binary);
    EditorAtEnd("");
    auto* several = new QMimeData;
    several->setUrls({QUrl::fromLocalFile(data1), QUrl::fromLocalFile(text), QUrl::fromLocalFile(data2)});
    Paste(several);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), "words");
    EXPECT_EQ(ui.Take(), QStringList{"error|Ошибка|Ошибка чтения файла " + data1 + notInserted + "\nОшибка чтения файла " +
                                     data2 + notInserted});

    // An address on the net is never fetched: a list naming no file (a link dragged from a
    // browser) goes in as its text, or the address itself; with files, the address is refused.
    const QString link = "https://example.org/a.png", remote = "\nадрес в сети не загружается";
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString text; // also offered as plain text, when not empty
        QString inserted;
        QStringList said;
    } links[] = {
        {"a link with its text", {QUrl(link)}, link, link, {}},
        {"a link alone", {QUrl(link)}, "", link, {}},
        {"a link and a file", {QUrl(link), QUrl::fromLocalFile(text)}, link, "words",
         {"error|Ошибка|Ошибка чтения файла " + link + remote}},
    };
    for (const bool drop : {false, true}) {
        for (const auto& c : links) {
            SCOPED_TRACE(std::string(drop ? "dropped: " : "pasted: ") + c.name);
            EditorAtEnd("");
            auto* data = new QMimeData;
            data->setUrls(c.urls);
            if (!c.text.isEmpty()) data->setText(c.text);
            Bring(data, drop);
            EXPECT_EQ(editor->toPlainText(), c.inserted);
            EXPECT_EQ(ui.Take(), c.said);
        }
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
            {"a dropped file", Pasting([&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(file)}); }), "alpha",
             {"error|Ошибка|Ошибка чтения файла " + file + refused}},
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
            QCoreApplication::processEvents();
            EXPECT_EQ(editor->toPlainText(), c.text);
            EXPECT_TRUE(Pictures(*editor->document()).empty());
            EXPECT_EQ(ui.Take(), c.said);
        }
    }
}

} // namespace
} // namespace zk::dokrano::test
