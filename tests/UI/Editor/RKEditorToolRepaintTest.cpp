// What the canvas repaints while a tool that keeps its own objects (the area selection) draws on it: the
// repainted parts cover what changed, through the canvas's zoom and offset, as for any annotation.
#include "EditorViewFixture.h"

#include "Engine/RKToolListKeys.h"
#include "support/TestSupport.h"

#include <QPaintEvent>
#include <QRegion>

namespace {

// Every part of a widget that was painted.
class PaintedParts : public QObject {
public:
    explicit PaintedParts(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

class RKEditorToolRepaintTest : public RKEditorViewTest {
protected:
    void SetUp() override
    {
        RKEditorViewTest::SetUp();
        view->show();
        QCoreApplication::processEvents();
    }
    QPointF widgetAt(QPointF imagePoint)
    {
        return view->widgetPointFromView(view->imageTransform()->map(imagePoint));
    }
    // The widget's pixels that show a rectangle of the picture.
    QRect shownRect(const QRectF &imageRect)
    {
        return QRectF(widgetAt(imageRect.topLeft()), widgetAt(imageRect.bottomRight()))
            .normalized()
            .toAlignedRect();
    }
};

TEST_F(RKEditorToolRepaintTest, AMarqueeDraggedAtEachZoomRepaintsAllOfTheDraggedArea)
{
    for (const double percent : {100.0, 200.0}) {
        SCOPED_TRACE(percent);
        controller.setImageScaleFactor(percent);
        view->resize(int(600 * percent / 100), int(400 * percent / 100));
        engine->executeAction(kAreaSelectionToolId);
        // Whatever was waiting to be painted is painted before the drag.
        QCoreApplication::processEvents();
        PaintedParts parts(view.get());
        const QPointF from(60, 40), to(300, 250);
        send(QEvent::MouseButtonPress, widgetAt(from), Qt::LeftButton);
        for (int step = 1; step <= 6; ++step)
            send(QEvent::MouseMove, widgetAt(from + (to - from) * step / 6.0), Qt::LeftButton);
        // Each step's repaint is painted before the release.
        const QRegion dragged(shownRect(QRectF(from, to).normalized()));
        testsupport::spinUntil([&] { return (dragged - parts.painted).isEmpty(); }, 5000);
        const QRegion missed = dragged - parts.painted;
        EXPECT_TRUE(missed.isEmpty())
            << "never repainted: " << missed.boundingRect().x() << "," << missed.boundingRect().y() << " "
            << missed.boundingRect().width() << "x" << missed.boundingRect().height() << " of "
            << dragged.boundingRect().width() << "x" << dragged.boundingRect().height();
        send(QEvent::MouseButtonRelease, widgetAt(to), Qt::NoButton);
        engine->executeAction(QStringLiteral("3001"));
    }
    controller.setImageScaleFactor(100);
}

} // namespace
