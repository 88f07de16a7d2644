#include "CompilingForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zk {

TCompilingForm::TCompilingForm(QWidget* parent, QWidget* over)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), over_(over),
      label_(new QLabel(QStringLiteral("Compiling..."), this)), bar_(new QProgressBar(this)) {
    setWindowModality(Qt::NonModal);
    // The keyboard stays with the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label_);
    column->addWidget(bar_);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    setFixedSize(260, 80);
}

void TCompilingForm::Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void TCompilingForm::Progress(int percent, const std::string& title) {
    bar_->setValue(percent);
    if (percent == 0) {
        setWindowTitle(QString::fromStdString(title));
        if (over_) {
            const QPoint centre = over_->mapToGlobal(over_->rect().center());
            move(centre - QPoint(width() / 2, height() / 2));
        }
        show();
        Pump();
    } else if (percent >= 100) {
        Pump();
        hide();
        if (parentWidget()) parentWidget()->activateWindow();
        Pump();
    }
}

} // namespace zk
