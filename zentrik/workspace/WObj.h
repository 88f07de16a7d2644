#pragma once
#include "Canvas.h"
#include "WPage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zk {

class TPObj;

// Marks byte shared with the editor.
namespace MarkBit {
constexpr uint8_t StopPoint = 0x01;       // draw the stop-point tick
constexpr uint8_t StopColor = 0x02;       // in the break-point colour (clear: not drawn)
constexpr uint8_t ExePoint = 0x04;        // draw the execution mark
constexpr uint8_t ExeColor = 0x08;        // in the execution colour (clear: not drawn)
constexpr uint8_t ErrorColor = 0x10;      // the error execution colour instead
} // namespace MarkBit

// What painting needs of one object: from a record, or from the editor's cursor object with
// its text not yet written back.
struct TDrawnObject {
    char Kind = 0;
    int Column = 0, Row = 0;
    int EndColumn = 0, EndRow = 0;   // of a vector
    std::string Text, Link;
    int Side = 1;
    std::vector<int8_t> Vector;
    uint16_t Flags = 0;
    uint16_t SetterPage = 0;
    bool TextFollows = false;        // a 'T' line comes next
};
TDrawnObject DrawnObject(const TPObj& object);

// The title of a setter block by its setter page.
using TSetterCaption = std::function<std::string(uint16_t setterPage)>;

// Draws algorithm objects onto one canvas with one cell geometry.
class TWObj {
public:
    TWObj(ICanvas& canvas, const TCellGeometry& cells, const TPageColors& colors,
          TSetterCaption setterCaption);

    TColor Color = Colors::Black;
    uint8_t Marks = 0;

    // The decoded record under Object in Color with Marks, unless its rows cannot show.
    void Draw(const TPObj& object);
    // The same for an object described; Stop marks are its own (the cursor's are the editor's).
    void DrawObject(const TDrawnObject& object, int minRow, int maxRow, uint8_t marks);

    void DrawText(int column, int row, bool bold, TColor brush, TColor font, uint8_t marks,
                  const std::string& text, int side);
    void DrawVertex(int column, int row, int side, uint8_t marks);
    void DrawLabel(int column, int row);
    void DrawCondition(int column, int row, int halfWidth, bool longBranch,
                       const std::vector<int8_t>& vector);
    void DrawJmpVector(int column, int row, int side, uint8_t marks, const std::vector<int8_t>& vector);
    void DrawSetter(int column, int row, uint8_t marks);
    // Dotted rule across the canvas at Y.
    void DrawTextRule(int y);
    // Tip of a vector of MoveCount moves whose last move is Last.
    void DrawArrowHead(TPoint tip, size_t moveCount, int last);
    void DrawMarks(int x, int y, uint8_t marks);

    // Top left corner of a cell.
    TPoint Point(int column, int row) const;
    // False when no row from MinRow to MaxRow can lie on the canvas.
    bool RowsCanShow(int minRow, int maxRow) const;

private:
    int PenWidth() const;
    void SetShapePen(TColor color);
    // The path from Points on through the vector's moves from Origin, with its arrowhead.
    void DrawVector(std::vector<TPoint> points, TPoint origin, const std::vector<int8_t>& vector);

    ICanvas& canvas_;
    TCellGeometry cells_;
    const TPageColors& colors_;
    TSetterCaption setterCaption_;
};

} // namespace zk
