/*
 * Draws a hint in place of the description while the text edit is read-only and empty. The
 * delegate decides which hint applies at each paint, so whoever changes the selection has to cause
 * a repaint for the hint to follow. Switching between the editable and the read-only face goes
 * through setEditable, which keeps the drawn flag right even before the next paint.
 */
#include "Library/Views/RKInfoTextViewWithPlaceHolder.h"

#include "Library/Views/RKInfoController.h"
#include "Platform/Foundation/Localization.h"

#include <QPainter>

RKInfoTextViewWithPlaceHolder::RKInfoTextViewWithPlaceHolder(QWidget *parent) : QPlainTextEdit(parent)
{
}

void RKInfoTextViewWithPlaceHolder::setEditable(bool editable)
{
    setReadOnly(!editable);
    // Must follow setReadOnly, which sets interaction flags of its own; this call replaces them,
    // so read-only text cannot be selected either.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    // The face changes with the next paint; what it will show is known now.
    mPlaceHolderIsDrawn = !editable;
    viewport()->update();
}

QString RKInfoTextViewWithPlaceHolder::placeholderShown() const
{
    if (isEditable() || !document()->isEmpty())
        return {};
    // Several selected documents are asked about first, so that hint wins over the trash question.
    // Without a delegate the answer is "NoSelection".
    if (mDelegate && mDelegate->areMultipleItemsSelected())
        return platform::localized(QStringLiteral("MultipleSelection"));
    if (!mDelegate || mDelegate->canDrawPlaceHolderForTrash())
        return platform::localized(QStringLiteral("NoSelection"));
    return {};
}

void RKInfoTextViewWithPlaceHolder::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (isEditable()) {
        mPlaceHolderIsDrawn = false;
        return;
    }
    if (const QString text = placeholderShown(); !text.isEmpty()) {
        QPainter painter(viewport());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(11);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        // The hint starts 3 points from the left and 1 from the top, and wraps within what
        // remains.
        const QRect room = viewport()->rect().adjusted(3, 1, 0, 0);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // Drawn or not, what shows is no text being edited.
    mPlaceHolderIsDrawn = true;
}

void RKInfoTextViewWithPlaceHolder::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    viewport()->update();
}

void RKInfoTextViewWithPlaceHolder::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
}
