#pragma once
#include "dokrano/DocumentItem.h"

#include <QProxyStyle>
#include <QTreeWidgetItem>

namespace zk::dokrano {

// An item's check box kind, as its file stores it.
inline constexpr uint8_t NoCheckBox = 0;
inline constexpr uint8_t CheckBox = 1;
inline constexpr uint8_t RadioButton = 2;

// Roles of the tree's data that tell how an item's check is drawn.
inline constexpr int CheckKindRole = Qt::UserRole + 1;
inline constexpr int GrayedRole = Qt::UserRole + 2;

bool HasCheck(const TDocumentItem& record);
// The state a check shows: a grey check box is partly checked; a grey radio button is drawn grey.
Qt::CheckState CheckStateOf(const TDocumentItem& record);
// Shows Record's check box or radio button with its state on Item; an item without one shows none.
void ShowCheck(QTreeWidgetItem& item, const TDocumentItem& record);

// Records what a click on a check made of it: a check box toggles to Shown, a radio button is
// checked, never unchecked, and puts out the radio buttons among Siblings. False when nothing
// changed.
bool ClickCheck(TDocumentItem& record, Qt::CheckState shown, const std::vector<TDocumentItem*>& siblings);

// Draws the checks of radio-button items as radio buttons.
class TItemCheckStyle final : public QProxyStyle {
    Q_OBJECT
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace zk::dokrano
