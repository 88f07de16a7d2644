#include "ItemChecks.h"

#include <QStyleOptionViewItem>

namespace zk::dokrano {

bool HasCheck(const TDocumentItem& record) {
    return record.CheckBoxKind == CheckBox || record.CheckBoxKind == RadioButton;
}

Qt::CheckState CheckStateOf(const TDocumentItem& record) {
    if (record.Grayed && record.CheckBoxKind == CheckBox) return Qt::PartiallyChecked;
    return record.Checked ? Qt::Checked : Qt::Unchecked;
}

void ShowCheck(QTreeWidgetItem& item, const TDocumentItem& record) {
    if (!HasCheck(record)) return;
    item.setFlags(item.flags() | Qt::ItemIsUserCheckable);
    item.setData(0, CheckKindRole, record.CheckBoxKind);
    item.setData(0, GrayedRole, record.Grayed);
    item.setCheckState(0, CheckStateOf(record));
}

bool ClickCheck(TDocumentItem& record, Qt::CheckState shown, const std::vector<TDocumentItem*>& siblings) {
    const bool checked = record.CheckBoxKind == RadioButton || shown == Qt::Checked;
    bool changed = record.Checked != checked || record.Grayed;
    record.Checked = checked;
    record.Grayed = false;
    if (record.CheckBoxKind == RadioButton)
        for (TDocumentItem* sibling : siblings)
            if (sibling != &record && sibling->CheckBoxKind == RadioButton && (sibling->Checked || sibling->Grayed)) {
                sibling->Checked = false;
                sibling->Grayed = false;
                changed = true;
            }
    return changed;
}

void TItemCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element != PE_IndicatorItemViewItemCheck || !item || item->index.data(CheckKindRole).toInt() != RadioButton) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOption radio = *option;
    radio.type = QStyleOption::SO_Default;
    // A grey radio button is drawn pressed: grey, as a grey check box is.
    if (item->index.data(GrayedRole).toBool()) radio.state |= State_Sunken;
    QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, painter, widget);
}

} // namespace zk::dokrano
