#include "WObj.h"

#include "Obj.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zk {

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// Where a vector's moves lead from Origin, one point after each move.
std::vector<TPoint> VectorCorners(TPoint origin, const std::vector<int8_t>& vector, int cw, int ch) {
    std::vector<TPoint> corners;
    int columns = 0, rows = 0;
    for (size_t i = 0; i < vector.size(); ++i) {
        (i % 2 == 0 ? columns : rows) += vector[i];
        corners.push_back({origin.X + cw * columns, origin.Y + ch * rows});
    }
    return corners;
}

TPoint Direction(TPoint from, TPoint to) { return {Sign(to.X - from.X), Sign(to.Y - from.Y)}; }

// The path through Points with every corner cut by a diagonal from Cut pixels before it
// to Cut pixels after it; a move of no length, or one that goes straight on, makes no corner.
std::vector<TPoint> CutCorners(const std::vector<TPoint>& points, int cut) {
    std::vector<TPoint> path;
    for (const TPoint& point : points) {
        if (!path.empty() && path.back() == point) continue;
        if (path.size() >= 2 && Direction(path[path.size() - 2], path.back()) == Direction(path.back(), point))
            path.pop_back();
        path.push_back(point);
    }
    if (path.size() < 3) return path;
    std::vector<TPoint> result{path.front()};
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        const TPoint in = Direction(path[i - 1], path[i]), out = Direction(path[i], path[i + 1]);
        result.push_back({path[i].X - cut * in.X, path[i].Y - cut * in.Y});
        result.push_back({path[i].X + cut * out.X, path[i].Y + cut * out.Y});
    }
    result.push_back(path.back());
    return result;
}

} // namespace

TWObj::TWObj(ICanvas& canvas, const TCellGeometry& cells, const TPageColors& colors,
             TSetterCaption setterCaption)
    : canvas_(canvas), cells_(cells), colors_(colors), setterCaption_(std::move(setterCaption)) {}

TPoint TWObj::Point(int column, int row) const {
    return {CanvasCoordinate((int64_t{column} - cells_.LeftColumn) * cells_.CellWidth),
            CanvasCoordinate((int64_t{row} - cells_.TopRow) * cells_.CellHeight)};
}

bool TWObj::RowsCanShow(int minRow, int maxRow) const {
    // The rows of the canvas being painted, so that a printout keeps every row of its sheet
    // and puts nothing of the next sheet's first row at its foot.
    return maxRow >= cells_.TopRow && (int64_t{minRow} - cells_.TopRow) * cells_.CellHeight < canvas_.ClipRect().Bottom;
}

int TWObj::PenWidth() const { return std::max(cells_.CellHeight / 16, 1); }

void TWObj::SetShapePen(TColor color) {
    canvas_.SetPen(color, PenWidth(), TPenStyle::Solid);
    canvas_.ClearBrush();
}

TDrawnObject DrawnObject(const TPObj& object) {
    TDrawnObject o;
    o.Kind = object.Kind();
    o.Column = object.Column();
    o.Row = object.Row();
    o.EndColumn = object.EndColumn();
    o.EndRow = object.ExtentRow();
    o.Text = object.Text();
    o.Link = object.Link();
    o.Side = object.Side();
    o.Vector = object.Vector();
    o.Flags = object.Flags();
    o.SetterPage = object.SetterPage();
    o.TextFollows = object.KindAfter(object.Offset()) == ObjKind::Text;
    return o;
}

void TWObj::Draw(const TPObj& object) {
    if (!RowsCanShow(object.MinRow(), object.MaxRow())) return;
    const uint8_t marks = static_cast<uint8_t>((object.Flags() & ObjFlag::StopPoint ? 3 : 2) | Marks);
    DrawObject(DrawnObject(object), object.MinRow(), object.MaxRow(), marks);
}

void TWObj::DrawObject(const TDrawnObject& o, int minRow, int maxRow, uint8_t marks) {
    if (!RowsCanShow(minRow, maxRow)) return;
    const bool bold = o.Flags & ObjFlag::Macro;
    const int column = o.Column, row = o.Row;
    switch (o.Kind) {
    case ObjKind::Field:
        DrawText(column, row, bold, Colors::White, Color, marks, o.Text, 0);
        break;
    case ObjKind::Condition:
        DrawText(column, row, bold, Colors::White, Color, marks, o.Text, 0);
        DrawText(o.EndColumn, o.EndRow, false, Colors::White, Color, 0, o.Link, o.Side);
        DrawCondition(column, row, TextCells(static_cast<int>(o.Text.size())), o.Flags & ObjFlag::LongBranch,
                      o.Vector);
        break;
    case ObjKind::Jump:
        DrawJmpVector(column, row, o.Side, marks, o.Vector);
        DrawText(o.EndColumn, o.EndRow, false, Colors::White, Color, 0, o.Link, o.Side);
        break;
    case ObjKind::Label:
        DrawLabel(column, row);
        DrawText(column, row, bold, Colors::White, Color, marks, o.Text, o.Side);
        break;
    case ObjKind::Vertex:
        DrawVertex(column, row, o.Side, marks);
        DrawText(column, row, bold, Colors::White, Color, 0, o.Text, o.Side);
        break;
    case ObjKind::Setter:
        DrawSetter(column, row, marks);
        DrawText(column, row, true, Colors::Silver, Color, 0, setterCaption_(o.SetterPage), 0);
        break;
    case ObjKind::Text:
    case ObjKind::TextHead: {
        DrawText(0, row, false, Colors::White, Color, 0, o.Text, 1);
        const int y = Point(0, row).Y;
        const TRect clip = canvas_.ClipRect();
        if (y < clip.Top || y >= clip.Bottom) break;
        if (o.Kind == ObjKind::TextHead) DrawTextRule(y);
        if (!o.TextFollows) DrawTextRule(y + cells_.CellHeight - 1);
        break;
    }
    }
}

void TWObj::DrawText(int column, int row, bool bold, TColor brush, TColor font, uint8_t marks,
                     const std::string& text, int side) {
    const TPoint point = Point(column, row);
    // A text on a row outside the canvas (the far end of a long vector) would only be clipped.
    const TRect clip = canvas_.ClipRect();
    if (point.Y >= clip.Bottom || point.Y + cells_.CellHeight <= clip.Top) return;
    canvas_.SetFont(FontPixelSize(cells_.CellHeight), bold);
    canvas_.SetFontColor(font);
    canvas_.SetBrush(brush);
    const int width = canvas_.TextWidth(text);
    const int left = point.X + (side - 1) * width / 2 + (cells_.CellWidth / 4) * side;
    if (!text.empty()) canvas_.TextOut({left, point.Y + TextTopInCell(cells_.CellHeight)}, text);
    DrawMarks(left - 2, point.Y, marks);
}

void TWObj::DrawVertex(int column, int row, int side, uint8_t marks) {
    const TPoint p = Point(column, row);
    const int cw = cells_.CellWidth, h2 = cells_.CellHeight / 2;
    SetShapePen(Color);
    canvas_.Line({p.X, p.Y + h2}, {p.X, p.Y + 2 * h2});
    DrawMarks(p.X - (cw / 3) * side - (cw / 4) * (side - 1), p.Y, marks);
}

void TWObj::DrawLabel(int column, int row) {
    const TPoint p = Point(column, row);
    SetShapePen(Color);
    canvas_.Line({p.X, p.Y + 1}, {p.X, p.Y + 1 + cells_.CellHeight});
}

void TWObj::DrawCondition(int column, int row, int halfWidth, bool longBranch,
                          const std::vector<int8_t>& vector) {
    const TPoint p = Point(column, row);
    const int cw = cells_.CellWidth, ch = cells_.CellHeight, c2 = cw / 2, h2 = ch / 2, q = h2 / 2;
    const int left = p.X - halfWidth * cw, right = p.X + halfWidth * cw, y = p.Y;
    SetShapePen(Color);
    const TPoint hexagon[] = {{left + c2, y},          {right - c2, y},          {right, y + q},
                              {right, y + q + h2},     {right - c2, y + ch - 1}, {left + c2, y + ch - 1},
                              {left, y + q + h2},      {left, y + q}};
    canvas_.Polygon(hexagon);
    if (longBranch) {
        const int x = right + cw / 4;
        const TPoint triangle[] = {{x, y}, {x + c2, y + ch / 6}, {x, y + ch / 3}};
        canvas_.Polygon(triangle);
    }
    if (vector.empty() || std::abs(vector[0]) <= halfWidth) return;
    const TPoint origin{p.X, y + h2};
    std::vector<TPoint> points{{p.X + Sign(vector[0]) * halfWidth * cw, origin.Y}};
    DrawVector(std::move(points), origin, vector);
}

void TWObj::DrawJmpVector(int column, int row, int side, uint8_t marks, const std::vector<int8_t>& vector) {
    const TPoint p = Point(column, row);
    const int cw = cells_.CellWidth, ch = cells_.CellHeight, h2 = ch / 2;
    SetShapePen(Color);
    const TPoint origin{p.X, p.Y + h2};
    if (vector.empty()) {
        canvas_.Line(p, {p.X, p.Y + h2 - ch / 3});
        DrawArrowHead(origin, 0, 0);
    } else {
        DrawVector({p, origin}, origin, vector);
    }
    DrawMarks(p.X - (cw / 3) * side - (cw / 4) * (side - 1), p.Y, marks);
}

void TWObj::DrawVector(std::vector<TPoint> points, TPoint origin, const std::vector<int8_t>& vector) {
    const std::vector<TPoint> corners = VectorCorners(origin, vector, cells_.CellWidth, cells_.CellHeight);
    points.insert(points.end(), corners.begin(), corners.end());
    const std::vector<TPoint> path = CutCorners(points, cells_.CellHeight / 3);
    canvas_.Polyline(path);
    DrawArrowHead(path.back(), vector.size(), vector.back());
}

void TWObj::DrawArrowHead(TPoint tip, size_t moveCount, int last) {
    const int c2 = cells_.CellWidth / 2, spread = cells_.CellHeight / 6;
    const int direction = last < 0 ? -1 : 1;
    const bool horizontal = moveCount % 2 == 1;
    const TPoint back = horizontal ? TPoint{tip.X - direction * c2, tip.Y} : TPoint{tip.X, tip.Y - direction * c2};
    const TPoint across = horizontal ? TPoint{0, spread} : TPoint{spread, 0};
    canvas_.Line(tip, {back.X - across.X, back.Y - across.Y});
    canvas_.Line(tip, {back.X + across.X, back.Y + across.Y});
}

void TWObj::DrawSetter(int column, int row, uint8_t marks) {
    const TPoint p = Point(column, row);
    const int cw = cells_.CellWidth, ch = cells_.CellHeight, w3 = 3 * cw, pen = PenWidth();
    canvas_.SetPen(Colors::Silver, 1, TPenStyle::Solid);
    canvas_.SetBrush(Colors::Silver);
    canvas_.Rectangle({p.X - w3, p.Y, p.X + w3, p.Y + ch});
    SetShapePen(Colors::Gray);
    const TPoint shadow[] = {{p.X + w3, p.Y}, {p.X + w3, p.Y + ch - pen}, {p.X - w3, p.Y + ch - pen}};
    canvas_.Polyline(shadow);
    DrawMarks(p.X - w3 - cw / 8, p.Y, marks);
}

void TWObj::DrawTextRule(int y) {
    const TRect clip = canvas_.ClipRect();
    canvas_.SetPen(Colors::Gray, 1, TPenStyle::Dot);
    canvas_.Line({clip.Left, y}, {clip.Right, y});
}

void TWObj::DrawMarks(int x, int y, uint8_t marks) {
    const int cw = cells_.CellWidth, ch = cells_.CellHeight, c2 = cw / 2, h2 = ch / 2;
    const TRect clip = canvas_.ClipRect();
    if (x < clip.Left || x > clip.Right + 20 || y < clip.Top - ch || y > clip.Bottom) return;
    const int pen = std::max(ch / 9, 1);
    const TPoint tick[] = {{x, y + ch / 4}, {x - cw / 3, y + ch - ch / 4}, {x - c2, y + h2}};
    // A mark whose colour bit is clear is not drawn: painting white would punch holes
    // into the neighbours.
    if ((marks & MarkBit::ExePoint) && (marks & MarkBit::ExeColor)) {
        const TColor color = marks & MarkBit::ErrorColor ? colors_.ErrorExePoint : colors_.ExePoint;
        canvas_.SetPen(color, pen, TPenStyle::Solid);
        canvas_.SetBrush(color);
        canvas_.Rectangle({x - c2 - cw / 9, y + ch / 4 - ch / 9, x + cw / 9, y + ch - ch / 4 + ch / 9});
        canvas_.SetPen(Colors::White, pen, TPenStyle::Solid);
        canvas_.Polyline(tick);
    }
    if ((marks & MarkBit::StopPoint) && (marks & MarkBit::StopColor)) {
        canvas_.SetPen(colors_.BreakPoint, pen, TPenStyle::Solid);
        canvas_.Polyline(tick);
    }
}

} // namespace zk
