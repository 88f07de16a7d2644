#include "PreviewForm.h"

#include "NumberBox.h"
#include "Paginator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace zk::dokrano {

namespace {

const QString FitWidth = QStringLiteral("По ширине");
const QString FitPage = QStringLiteral("Страница целиком");

} // namespace

TfrmPreview::TfrmPreview(IDkUi& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), printer_(QPrinter::ScreenResolution), rvpp(new QPrintPreviewWidget(&printer_, this)),
      cmb(new TNumberBox(this)), label_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Предпросмотр"));
    printer_.setFullPage(true);
    FirstButton = new QPushButton(QStringLiteral("Начало"), this);
    PreviousButton = new QPushButton(QStringLiteral("<<"), this);
    NextButton = new QPushButton(QStringLiteral(">>"), this);
    LastButton = new QPushButton(QStringLiteral("Конец"), this);
    cmb->addItems({"200%", "150%", "100%", "75%", "50%", "25%", "10%", FitWidth, FitPage});
    auto* bar = new QHBoxLayout;
    for (QPushButton* button : {FirstButton, PreviousButton, NextButton, LastButton}) {
        button->setAutoDefault(false);
        bar->addWidget(button);
    }
    bar->addWidget(label_);
    bar->addWidget(cmb);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(rvpp, 1);
    resize(800, 900);

    connect(FirstButton, &QPushButton::clicked, this, [this] { GoTo(1); });
    connect(PreviousButton, &QPushButton::clicked, this, [this] { GoTo(rvpp->currentPage() - 1); });
    connect(NextButton, &QPushButton::clicked, this, [this] { GoTo(rvpp->currentPage() + 1); });
    connect(LastButton, &QPushButton::clicked, this, [this] { GoTo(rvpp->pageCount()); });
    connect(cmb, &QComboBox::activated, this, [this] { ApplyZoom(); });
    connect(cmb->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyZoom(); });
    connect(rvpp, &QPrintPreviewWidget::previewChanged, this, [this] { ShowState(); });
    connect(rvpp, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        try {
            if (pages_) pages_->Print(*printer);
        } catch (const std::exception& e) {
            ui_.ShowError(QStringLiteral("Ошибка"), QString::fromLocal8Bit(e.what()));
        }
    });
}

void TfrmPreview::Bind(const TPaginator& pages) {
    pages_ = &pages;
    printer_.setPageSize(pages.Paper());
    printer_.setPageMargins(QMarginsF(0, 0, 0, 0));
    rvpp->updatePreview();
    GoTo(1);
}

void TfrmPreview::GoTo(int page) {
    if (page >= 1 && page <= rvpp->pageCount()) rvpp->setCurrentPage(page);
    ShowState();
}

void TfrmPreview::ShowState() {
    label_->setText(QString::asprintf("%d из %d", rvpp->currentPage(), rvpp->pageCount()));
    cmb->setEditText(QString::number(qRound(rvpp->zoomFactor() * 100)) + "%");
}

void TfrmPreview::ApplyZoom() {
    const QString text = cmb->currentText().trimmed();
    if (text == FitWidth) {
        rvpp->setZoomMode(QPrintPreviewWidget::FitToWidth);
    } else if (text == FitPage) {
        rvpp->setZoomMode(QPrintPreviewWidget::FitInView);
    } else {
        const QString number = (text.endsWith(QChar(0x25)) ? text.chopped(1) : text).trimmed();
        const int percent = number.toInt();
        if (percent >= 10 && percent <= 500) rvpp->setZoomFactor(percent / 100.0);
        else ui_.ShowError(QStringLiteral("Размер"), QStringLiteral("Пожалуйста введите цифру от 10 до 500"));
    }
    ShowState();
}

} // namespace zk::dokrano
