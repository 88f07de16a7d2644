#pragma once
#include <QDialog>
#include <QImage>

#include <string>

class QLabel;
class QPushButton;

namespace zk {

class IUi;

// The About box: the program's name and version, the e-mail and home page (links opened
// through the UI), and the picture. Ok, any key or any click outside the links closes it.
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    TAboutForm(const std::string& programTitle, IUi& ui, QWidget* parent = nullptr);

    QLabel& EMail() { return *email_; }
    QLabel& HomePage() { return *homePage_; }
    QPushButton& OkButton() { return *ok_; }
    QWidget& Picture() { return *picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    IUi& ui_;
    QImage image_;
    QWidget* picture_;
    QLabel* email_;
    QLabel* homePage_;
    QPushButton* ok_;
};

} // namespace zk
