/*
 * Paints a table's cells over the selection gradient and wires their line editors to the table.
 * The delegate asks its table for the current colours at each paint, so a change of focus needs
 * only a repaint to show. In the other direction, text typed into an editor goes straight to the
 * table's textDidChange.
 */
#include "UI/RKCustomCell.h"

#include "UI/RKCustomTableViewSelection.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr double kTextStart = 38.0;

QFont cellFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

} // namespace

RKCustomCell::RKCustomCell(RKCustomTableViewSelection *table) : QStyledItemDelegate(table), mTable(table)
{
}

// The side insets leave the vertical centre alone: a frame at y = 0, 32 high, with text 14 high
// gives a centre of 16 and a top of 16 - 7 = 9.
QRectF RKCustomCell::textFrame(const QRectF &frame, double textHeight)
{
    const QRectF inset = frame.adjusted(1, 0, -1, 0);
    return QRectF(kTextStart, inset.center().y() - textHeight / 2, inset.width() - 10, textHeight);
}

void RKCustomCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Read before the flag is cleared below; the gradient and the text colour both depend on it.
    const bool selected = plain.state & QStyle::State_Selected;
    // No highlight of Qt's own: the row gets the table's gradient, top to bottom.
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    if (selected) {
        const auto [begin, end] = mTable->selectionGradient();
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        gradient.setColorAt(0, begin);
        gradient.setColorAt(1, end);
        painter->fillRect(option.rect, gradient);
    }
    const QString text = plain.text;
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);
    const QFont font = cellFont();
    const QFontMetricsF metrics(font);
    const QRectF frame = textFrame(QRectF(option.rect), metrics.height());
    painter->save();
    painter->setFont(font);
    painter->setPen(selected ? Qt::white : option.palette.color(QPalette::Text));
    painter->drawText(frame, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideRight, frame.width()));
    painter->restore();
}

QWidget *RKCustomCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // textEdited fires for typing but not for setText, so loading the cell's value into the editor
    // is not reported as a change.
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        connect(field, &QLineEdit::textEdited, mTable, &RKCustomTableViewSelection::textDidChange);
    return editor;
}

void RKCustomCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &) const
{
    const QRect cell = option.rect;
    editor->setGeometry(cell.x() + 3, cell.y() + 6, cell.width() - 7, editor->sizeHint().height());
}
