#pragma once
#include <QImage>
#include <QPageSize>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextBlock;
class QTextDocument;

namespace zk::dokrano {

// Printer units: every page is laid out and numbered in 1/600 inch, whatever the device.
inline constexpr int PageUnitsPerInch = 600;

// Margins of the printed page in millimetres.
inline constexpr qreal LeftMarginMm = 20, RightMarginMm = 10, TopMarginMm = 10, BottomMarginMm = 20;

// Printer units between the bottom of the text area and the top of the page number.
inline constexpr int PageNumberGap = 60;

// Lays a document out in pages of a paper size minus the margins and draws each page with its
// number below the text area, at its right edge.
class TPaginator {
public:
    // Takes a copy of Document.
    TPaginator(const QTextDocument& document, const QPageSize& paper);
    ~TPaginator();

    const QPageSize& Paper() const { return paper_; }
    // 0 for a document without text.
    int PageCount() const { return pages_; }
    // The area the text is laid out in, in printer units from the paper's corner.
    QRectF TextArea() const { return area_; }

    // Draws page Page (from 0) on Painter, whose origin is the paper's corner.
    void DrawPage(QPainter& painter, int page) const;
    // Every page onto Device, which is set to the paper without margins of its own; nothing
    // when there is no page. False when the device cannot be painted on.
    bool Print(QPagedPaintDevice& device) const;
    // The pages as a PDF file titled Title; empty when it cannot be made.
    QByteArray Pdf(const QString& title) const;

private:
    QPageSize paper_;
    QImage units_; // a 600 dpi device the layout measures with
    std::unique_ptr<QTextDocument> document_;
    QRectF area_;
    int pages_ = 0;
    // By page: the paragraphs an earlier page began, drawn line by line (Qt's own drawing of a
    // paragraph also writes the line above the area it draws, into a PDF's text).
    std::vector<std::vector<QTextBlock>> continued_;
};

} // namespace zk::dokrano
