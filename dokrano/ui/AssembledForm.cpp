#include "AssembledForm.h"

#include "Clipboard.h"
#include "DocumentAssembly.h"
#include "ItemExport.h"
#include "Paginator.h"
#include "ParagraphMarks.h"
#include "PreviewForm.h"
#include "common/FileWrite.h"
#include "common/ui/PrintDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPrinter>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zk::dokrano {

namespace {

// The wait cursor for the length of a scope.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The assembled text with its page breaks and framed paragraphs drawn as in the body editor.
class TAssembledView final : public TRichTextEdit {
public:
    using TRichTextEdit::TRichTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTextEdit::paintEvent(event);
        DrawEditorMarks(*this);
    }
};

} // namespace

const QStringList TFrmRtf::ExportTypes = {
    QStringLiteral("Файлы RTF (*.rtf)"), QStringLiteral("Text (*.txt)"), QStringLiteral("Unicode Text (*.txt)"),
    QStringLiteral("HTML - с CSS (*.htm *.html)"), QStringLiteral("HTML - одиночные (*.htm *.html)")};

TFrmRtf::TFrmRtf(IDkUi& ui, const QString& caption, const QString& source, std::unique_ptr<QTextDocument> document,
                 QWidget* parent)
    : QWidget(parent), ui_(ui), source_(source), RichViewEdit1(new TAssembledView(this)) {
    setWindowTitle(caption);
    auto button = [this](const QString& text, void (TFrmRtf::*command)()) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, command] { Guard([&] { (this->*command)(); }); });
        return b;
    };
    ExportButton = button(QStringLiteral("Экспорт"), &TFrmRtf::ExportClick);
    PrintButton = button(QStringLiteral("Печать"), &TFrmRtf::PrintClick);
    PreviewButton = button(QStringLiteral("Предварительный просмотр"), &TFrmRtf::PreviewClick);
    auto* tools = new QHBoxLayout;
    tools->addWidget(ExportButton);
    tools->addWidget(PrintButton);
    tools->addWidget(PreviewButton);
    tools->addStretch();
    document->setParent(RichViewEdit1);
    RichViewEdit1->setDocument(document.release());
    RichViewEdit1->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(this);
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(Qt::white));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 20, 0);
    pageLayout->addWidget(RichViewEdit1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(page, 1);
}

void TFrmRtf::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"), QString::fromLocal8Bit(e.what()));
    }
}

std::unique_ptr<TPaginator> TFrmRtf::Pages(const QPageSize& paper) const {
    return std::make_unique<TPaginator>(*RichViewEdit1->document(), paper);
}

void TFrmRtf::ExportClick() {
    const QString caption = QStringLiteral("Сохранить");
    int type = -1;
    const std::optional<QString> file = ChooseFileToWrite(
        ui_, caption,
        [&](const QString&) -> std::optional<QString> {
            const std::optional<std::pair<QString, int>> choice = ui_.ChooseTypedSaveFile(caption, ExportTypes);
            if (!choice || choice->second < 0 || choice->second >= ExportTypes.size()) return std::nullopt;
            type = choice->second;
            return choice->first;
        },
        [&](const QString& file) { return SourceRefusal(source_, file); });
    if (!file) return;
    TWaitCursor wait;
    WriteFromDocument(ui_, source_, *file, [&] {
        ExportDocument(*RichViewEdit1->document(), TExportKind(type), file->toStdString(), AssembledName(windowTitle()));
    });
}

void TFrmRtf::PrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    printer.setFullPage(true);
    const auto mayWrite = [this](const QString& file) {
        const std::optional<QString> refusal = PrintRefusal(source_, file);
        if (refusal) ui_.ShowError(QStringLiteral("Ошибка"), *refusal);
        return !refusal && MayReplace(ui_, DkCaption, file);
    };
    if (!ui_.SetUpPrinter(printer, mayWrite)) return;
    const std::unique_ptr<TPaginator> pages = Pages(printer.pageLayout().pageSize());
    if (pages->PageCount() == 0) return;
    TWaitCursor wait;
    // A PDF file is made whole and then put in its place, as every file written here is.
    if (const QString file = PrintFile(printer); !file.isEmpty()) {
        const QByteArray pdf = pages->Pdf(windowTitle());
        WriteFromDocument(ui_, source_, file, [&] {
            WriteFileReplacing(file.toStdString(), std::string_view(pdf.constData(), size_t(pdf.size())));
        });
        return;
    }
    if (!pages->Print(printer)) ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Ошибка печати"));
}

void TFrmRtf::PreviewClick() {
    QPrinter printer;
    const std::unique_ptr<TPaginator> pages = Pages(printer.pageLayout().pageSize());
    if (pages->PageCount() == 0) return;
    TfrmPreview preview(ui_, this);
    preview.Bind(*pages);
    ui_.ShowModal(preview);
}

} // namespace zk::dokrano
