#include "EnviromentOptionsForm.h"

#include "QtCanvas.h"
#include "zentrik/workspace/OutputType.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace zk {

namespace {

constexpr int kGridSide = 4;
constexpr int kCellSize = 28;

struct TCaptions {
    const char* Form;
    const char* LanguageLabel;
    const char* General;
    std::array<const char*, 2> Languages;
    const char* Colors;
    std::array<const char*, kOptionColorCount> ColorNames;
    const char* OutputTypeLabel;
    const char* Cancel;
};

const TCaptions kEnglish = {"Enviroment Options",
                            "Select the language:",
                            "General",
                            {"English", "Russian"},
                            "Colors",
                            {"Algorithm", "Editing object", "Disabled object", "Selected fragment", "Pasting fragment",
                             "Break point", "Exe point", "Error Exe point"},
                            "Type of output file:",
                            "Cancel"};
const TCaptions kRussian = {"Опции среды",
                            "Выберите язык:",
                            "Общие",
                            {"Английский", "Русский"},
                            "Цвета",
                            {"Алгоритм", "Редактируемый объект", "Отключенный объект", "Выбранный фрагмент",
                             "Иставляемый фрагмент", "Точка останова", "Точка исполнения", "Точка ошибки исполнения"},
                            "Тип выхдного файла:",
                            "Отмена"};

} // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

QSize TColorGrid::sizeHint() const { return {kGridSide * kCellSize + 1, kGridSide * kCellSize + 1}; }

QRect TColorGrid::CellRect(int cell) const {
    return {(cell % kGridSide) * kCellSize, (cell / kGridSide) * kCellSize, kCellSize, kCellSize};
}

void TColorGrid::SetCell(int cell) {
    cell_ = cell;
    update();
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int cell = 0; cell < static_cast<int>(kGridColors.size()); ++cell) {
        const QRect r = CellRect(cell);
        painter.fillRect(r, ToQColor(kGridColors[static_cast<size_t>(cell)]));
        painter.setPen(Qt::gray);
        painter.drawRect(r);
    }
    if (cell_ < 0) return;
    // Black and white frames show on every colour.
    const QRect r = CellRect(cell_);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(r.adjusted(2, 2, -2, -2));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(r.adjusted(4, 4, -4, -4));
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    for (int cell = 0; cell < static_cast<int>(kGridColors.size()); ++cell)
        if (CellRect(cell).contains(at)) {
            SetCell(cell);
            if (Picked) Picked(cell);
            return;
        }
}

TEnviromentOptionsForm::TEnviromentOptionsForm(TEnviromentOptions& options, QWidget* parent)
    : QDialog(parent), model_(options), sheets_(new QTabWidget(this)), languageLabel_(new QLabel),
      language_(new QComboBox), outputTypeLabel_(new QLabel), outputType_(new QComboBox), colors_(new QListWidget),
      grid_(new TColorGrid), ok_(new QPushButton(QStringLiteral("Ok"), this)),
      cancel_(new QPushButton(this)) {
    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    language_->addItems({QString(), QString()});
    for (int32_t type = 0; type < kOutputTypeCount; ++type)
        outputType_->addItem(QString::fromStdString(OutputTypeName(type)));
    form->addRow(languageLabel_, language_);
    form->addRow(outputTypeLabel_, outputType_);
    sheets_->addTab(general, QString());

    auto* colorSheet = new QWidget;
    auto* row = new QHBoxLayout(colorSheet);
    for (int i = 0; i < kOptionColorCount; ++i) colors_->addItem(QString());
    row->addWidget(colors_, 1);
    row->addWidget(grid_, 0, Qt::AlignTop);
    sheets_->addTab(colorSheet, QString());

    connect(colors_, &QListWidget::currentRowChanged, this, [this](int entry) {
        if (entry < 0) return;
        model_.Selected = entry;
        ShowSelected();
    });
    grid_->Picked = [this](int cell) { model_.PickGridCell(cell); };
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheets_);
    layout->addLayout(buttons);
    setModal(true);
    SetLanguage('E');
}

void TEnviromentOptionsForm::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    const TCaptions& c = letter == 'E' ? kEnglish : kRussian;
    setWindowTitle(QString::fromUtf8(c.Form));
    languageLabel_->setText(QString::fromUtf8(c.LanguageLabel));
    outputTypeLabel_->setText(QString::fromUtf8(c.OutputTypeLabel));
    cancel_->setText(QString::fromUtf8(c.Cancel));
    sheets_->setTabText(0, QString::fromUtf8(c.General));
    sheets_->setTabText(1, QString::fromUtf8(c.Colors));
    for (int i = 0; i < 2; ++i) language_->setItemText(i, QString::fromUtf8(c.Languages[static_cast<size_t>(i)]));
    for (int i = 0; i < kOptionColorCount; ++i)
        colors_->item(i)->setText(QString::fromUtf8(c.ColorNames[static_cast<size_t>(i)]));
}

void TEnviromentOptionsForm::Execute() {
    model_.Show();
    language_->setCurrentIndex(model_.Language);
    outputType_->setCurrentIndex(model_.OutputType);
    {
        const QSignalBlocker block(colors_);
        colors_->setCurrentRow(model_.Selected);
    }
    ShowSelected();
    if (exec() != QDialog::Accepted) return;
    model_.Language = language_->currentIndex();
    model_.OutputType = outputType_->currentIndex();
    model_.Ok();
}

void TEnviromentOptionsForm::ShowSelected() { grid_->SetCell(GridCellOf(model_.SelectedColor())); }

} // namespace zk
