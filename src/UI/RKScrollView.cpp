/*
 * Fits a scroll area with its own scrollers, corner piece and dark background, all in the
 * constructor.
 */
#include "UI/RKScrollView.h"

#include "Global Declarations/QuartzUtilities.h"
#include "UI/RKHorizontalCustomScroller.h"
#include "UI/RKVerticalCustomScroller.h"

#include <QPainter>

namespace {

class CornerView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage corner = GetCGImageNamed(QStringLiteral("Corner"));
        // Without the picture the corner paints nothing of its own.
        if (corner.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QRectF(rect()), corner);
    }
};

} // namespace

RKScrollView::RKScrollView(QWidget *parent) : QScrollArea(parent)
{
    // The scroll area takes ownership of each bar it is given and deletes the one it replaces.
    setVerticalScrollBar(new RKVerticalCustomScroller(this));
    setHorizontalScrollBar(new RKHorizontalCustomScroller(this));
    setCornerWidget(new CornerView(this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(38, 38, 38));
    setPalette(palette);
    setBackgroundRole(QPalette::Window);
}
