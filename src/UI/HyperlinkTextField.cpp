#include "UI/HyperlinkTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

HyperlinkTextField::HyperlinkTextField(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

HyperlinkTextField::~HyperlinkTextField() = default;

void HyperlinkTextField::setAttributedStringValue(const platform::AttributedString &string)
{
    mValue = string;
    update();
}

std::unique_ptr<QTextDocument> HyperlinkTextField::textView() const
{
    platform::AttributedString copy = mValue;
    if (!copy.isEmpty() && !copy.attributeAtIndex(platform::kFontAttributeName, 0).isValid())
        copy.addAttribute(platform::kFontAttributeName, font(), {0, copy.length()});
    std::unique_ptr<QTextDocument> document = copy.toTextDocument();
    document->setDocumentMargin(0);
    document->setTextWidth(width());
    return document;
}

QList<HyperlinkTextField::LinkInfo> HyperlinkTextField::hyperlinkInfos() const
{
    QList<LinkInfo> infos;
    const std::unique_ptr<QTextDocument> document = textView();
    mValue.enumerateAttribute(
        platform::kLinkAttributeName, {0, mValue.length()},
        [&](const QVariant &value, platform::TextRange range) {
            if (!value.isValid())
                return true;
            // One rectangle per laid-out line the run touches.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                const QTextLayout *layout = block.layout();
                const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const qsizetype start = block.position() + line.textStart();
                    const qsizetype end = start + line.textLength();
                    const qsizetype from = std::max(start, range.location);
                    const qsizetype to = std::min(end, range.end());
                    if (from >= to)
                        continue;
                    const double x1 = line.cursorToX(int(from - block.position()));
                    const double x2 = line.cursorToX(int(to - block.position()));
                    infos.append({range, value.toString(),
                                  QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                                         std::abs(x2 - x1), line.height())});
                }
            }
            return true;
        });
    return infos;
}

int HyperlinkTextField::characterIndexAt(QPointF point) const
{
    const std::unique_ptr<QTextDocument> document = textView();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.naturalTextRect().translated(origin);
            if (!lineRect.contains(point))
                continue;
            // The character whose box holds the point, not the nearest gap between two.
            const int cursor = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
            return cursor < line.textStart() + line.textLength() ? block.position() + cursor : -1;
        }
    }
    return -1;
}

void HyperlinkTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    textView()->drawContents(&painter, QRectF(rect()));
}

void HyperlinkTextField::updateCursor(QPointF point)
{
    for (const LinkInfo &info : hyperlinkInfos()) {
        if (info.rect.contains(point)) {
            setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    unsetCursor();
}

void HyperlinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position());
}

void HyperlinkTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    unsetCursor();
}

void HyperlinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = characterIndexAt(event->position());
    if (index < 0)
        return;
    // A link over several lines has an entry per line with one range: it opens once.
    for (const LinkInfo &info : hyperlinkInfos()) {
        if (!info.range.contains(index))
            continue;
        const QUrl url(info.url);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
        if (mDelegate)
            mDelegate->didClickOnLink(this);
        return;
    }
}
