// A drawn shape selected in the real main window on an X server of the test's own keeps its kind: the shape
// panel offers only that kind's cell, also after the panel has been refreshed for it (another fill chosen
// from its pop-up, that change taken back with Ctrl+Z), so a click on another kind's cell changes neither
// the kind kept nor the outline drawn. Chosen again, the tool offers every kind for the next shape.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;

constexpr uint32_t kControlKey = 0xffe3;
constexpr int kShapeTool = 1001, kSelectionTool = 3001;

// The cells of the kind matrix that a click would choose.
QList<int> enabledKinds(QButtonGroup *kinds)
{
    QList<int> enabled;
    for (QAbstractButton *cell : kinds->buttons())
        if (cell->isEnabled())
            enabled.append(kinds->id(cell));
    std::sort(enabled.begin(), enabled.end());
    return enabled;
}

QString listed(const QList<int> &kinds)
{
    QStringList texts;
    for (const int kind : kinds)
        texts.append(QString::number(kind));
    return texts.join(u' ');
}

int keepTheSelectedShapesKind()
{
    EditorOnScreen screen;
    if (const char *failure = screen.open({1200, 900}, {400, 300}, QStringLiteral("ShapeKind.ravik")))
        return childFailure("%s", failure);
    const QString &display = screen.display;
    const auto annotations = [&] {
        return screen.document->getAnnotationWithOutImageOrCanvasOrLockedObject();
    };
    // A rectangle drawn with the shape tool, its text ended with a click beside it.
    if (!screen.chooseTool(kShapeTool))
        return childFailure("the shape cell did not choose the shape tool");
    RKPanelView *view = screen.shownPanel(QStringLiteral("RKShapePropertiesHandler"));
    if (!view)
        return childFailure("the shape tool shows no shape panel");
    QButtonGroup *kinds = view->kindGroup(kShapeTypeKey);
    if (!screen.clickSettled(kinds->button(kShapeRectangle)) ||
        !testsupport::spinUntil([&] { return kinds->checkedId() == kShapeRectangle; }))
        return childFailure("the rectangle's cell left kind %d chosen", kinds->checkedId());
    dragOnScreen(display, screen.onScreen({60, 60}), screen.onScreen({220, 160}));
    if (!testsupport::spinUntil([&] { return annotations().size() == 1; }))
        return childFailure("the drag with the shape tool drew nothing");
    const auto shape = std::dynamic_pointer_cast<RKShapeText>(annotations().first());
    if (!shape || shape->shapeType() != kShapeRectangle)
        return childFailure("the shape tool drew no rectangle");
    RKTextEditorView *typing = screen.canvas()->textEditor();
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return childFailure("the new shape started no text");
    screen.click(screen.onScreen({380, 280}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing(); }))
        return childFailure("a click outside did not end the new shape's text");

    // Selected with Ctrl+A: the panel shows it with only its own kind to choose.
    if (!screen.chooseTool(kSelectionTool))
        return childFailure("the selection cell did not choose the selection tool");
    testsupport::movePointerUntilArrived(display, screen.onScreen({380, 280}));
    if (!testsupport::pressKeys(display, {kControlKey, 'a'}) || !testsupport::spinUntil([&] {
            return RKEngine::sharedEngine()->selectedObjects().size() == 1 &&
                   screen.palette()->shownPropertiesView() == view && view->isVisible() && view->isEnabled();
        }))
        return childFailure("Ctrl+A did not show the selected rectangle in the shape panel");
    const QByteArray drawn = testsupport::annotationXml(*shape);
    const QList<int> ownKind{kShapeRectangle};
    if (enabledKinds(kinds) != ownKind)
        return childFailure("the selected rectangle's panel offers the kinds %s",
                            qPrintable(listed(enabledKinds(kinds))));

    auto *fill = qobject_cast<QComboBox *>(view->control(kFillStyleKey));
    if (!fill)
        return childFailure("the shape panel has no fill pop-up");
    const int fillBefore = fill->currentData().toInt();
    const int otherFill = fillBefore == 2 ? 0 : 2;

    // Each refresh of the panel for the selected rectangle, and the fill it leaves it with.
    const struct {
        const char *name;
        std::function<bool()> refresh;
        int fill;
    } refreshes[] = {
        {"another fill chosen from the pop-up",
         [&] {
             if (!screen.clickSettled(fill) ||
                 !testsupport::spinUntil([&] { return fill->view()->isVisible(); }))
                 return false;
             QAbstractItemView *list = fill->view();
             const QModelIndex item = list->model()->index(fill->findData(otherFill), 0);
             return screen.clickSettled(list->viewport(), list->visualRect(item).center()) &&
                    testsupport::spinUntil([&] { return shape->fillStyle() == otherFill; });
         },
         otherFill},
        {"the fill change taken back with Ctrl+Z",
         [&] {
             screen.window.activateWindow();
             return testsupport::pressKeys(display, {kControlKey, 'z'}) &&
                    testsupport::spinUntil([&] { return shape->fillStyle() == fillBefore; });
         },
         fillBefore},
    };
    for (const auto &step : refreshes) {
        if (!step.refresh())
            return childFailure("%s: the rectangle's fill is %lld, not %d", step.name,
                                qint64(shape->fillStyle()), step.fill);
        if (!testsupport::spinUntil([&] { return fill->currentData().toInt() == step.fill; }))
            return childFailure("%s: the panel shows fill %d", step.name, fill->currentData().toInt());
        if (enabledKinds(kinds) != ownKind)
            return childFailure("%s: the selected rectangle's panel offers the kinds %s", step.name,
                                qPrintable(listed(enabledKinds(kinds))));
        // A click on the ellipse's cell changes nothing: the kind kept is the outline drawn.
        if (!screen.clickSettled(kinds->button(kShapeEllipse)))
            return childFailure("%s: the ellipse's cell is not on the screen", step.name);
        if (shape->shapeType() != kShapeRectangle || kinds->checkedId() != kShapeRectangle)
            return childFailure("%s: the ellipse's cell made the rectangle's kind %d (the panel shows %d)",
                                step.name, shape->shapeType(), kinds->checkedId());
        // With its fill back, the rectangle is the one drawn, outline and all.
        const QByteArray kept = testsupport::annotationXml(*shape);
        if (step.fill == fillBefore && kept != drawn)
            return childFailure("%s: the rectangle is now\n%s\nnot\n%s", step.name, kept.constData(),
                                drawn.constData());
    }

    // The shape tool chosen again leaves the selection: every kind is offered for the next shape.
    if (!screen.chooseTool(kShapeTool) ||
        !testsupport::spinUntil([&] { return enabledKinds(kinds).size() == kinds->buttons().size(); }))
        return childFailure("the shape tool chosen again offers the kinds %s",
                            qPrintable(listed(enabledKinds(kinds))));
    std::printf("the selected rectangle kept its kind through the panel's refreshes\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("shape-kind-kept"), keepTheSelectedShapesKind);

} // namespace

TEST(ShapeKindOnScreen, ASelectedShapeKeepsItsKindAndOutlineThroughEveryRefreshOfItsPanel)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("shape-kind-kept"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
