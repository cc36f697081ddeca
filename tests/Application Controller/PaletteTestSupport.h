#pragma once

#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKTabViewControl.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "UI/Editor/RKEditorView.h"
#include "support/KeyboardPresser.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QMessageBox>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <cstdarg>
#include <cstdio>

// The middle of a slider's knob, on the screen.
inline QPoint knobOf(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect knob =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    return slider->mapToGlobal(knob.center());
}

// What went wrong in a test's child program, on its output for the test to show; the child's exit code.
inline int fail(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    return 1;
}

// A click at a point of the screen, and a drag in ten steps.
// The colour window a colour well opened, once it is up; none before.
inline QColorDialog *shownColorDialog()
{
    QColorDialog *dialog = nullptr;
    testsupport::spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<QColorDialog *>(top); candidate && candidate->isVisible())
                dialog = candidate;
        return dialog != nullptr;
    });
    return dialog;
}

inline void clickOnScreen(const QString &display, QPoint at)
{
    testsupport::movePointerUntilArrived(display, at);
    testsupport::pressPointerUntilArrived(display, true);
    testsupport::pressPointerUntilArrived(display, false);
}

// Another window of the program shown at the screen's lower right and made the active one; false when the
// window manager never made it active.
inline bool bringAnotherWindowToFront(QWidget &other)
{
    other.resize(200, 100);
    other.move(900, 600);
    other.show();
    other.activateWindow();
    return testsupport::spinUntil([&] { return QApplication::activeWindow() == &other; }, 10000);
}

inline void dragOnScreen(const QString &display, QPoint from, QPoint to)
{
    testsupport::movePointerUntilArrived(display, from);
    testsupport::pressPointerUntilArrived(display, true);
    for (int step = 1; step <= 10; ++step)
        testsupport::movePointerUntilArrived(display, from + (to - from) * step / 10);
    testsupport::pressPointerUntilArrived(display, false);
}

// The palette's tools tab clicked as a person does before choosing a tool (the column opens on the
// organizer, and a document added to the library brings the organizer back); true once the tool cells are
// shown and the window's views, which slide to the editor alone, have come to rest.
inline bool showToolsTab(const QString &display, RKPalletteUIController *palette)
{
    RKTabViewControl *tabs = palette ? palette->tabViewControl() : nullptr;
    if (!tabs)
        return false;
    if (palette->selectedPalletteType() != RKPalletteUIController::Tools) {
        const std::optional<QPoint> at = testsupport::settledPointOf(tabs, [tabs](const QWidget &) {
            return tabs->segmentRect(RKPalletteUIController::Tools).center();
        });
        if (!at)
            return false;
        clickOnScreen(display, *at);
        if (!testsupport::spinUntil(
                [&] { return palette->selectedPalletteType() == RKPalletteUIController::Tools; }))
            return false;
    }
    QAbstractButton *cell = palette->toolButton(RKPalletteUIController::kSelectToolId);
    if (!cell || !testsupport::spinUntil([&] { return cell->isVisible(); }))
        return false;
    auto *views = qobject_cast<RKMainUIView *>(palette->parentWidget());
    return !views || testsupport::spinUntil([&] { return views->isSettled(); });
}

// The pointer moved through the X server, waited for until the server has it there.
inline bool movePointerAndWait(const QString &display, QPoint at)
{
    testsupport::movePointerTo(display, at);
    return testsupport::spinUntil([&] { return QCursor::pos() == at; });
}

// Where a point of the shown document's picture lies on the screen.
inline QPoint canvasPointOnScreen(RKEditorView *canvas, QPointF imagePoint)
{
    const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(imagePoint));
    return canvas->mapToGlobal(widget.toPoint());
}

// The question shown over the window, once it is up; null when none comes.
inline QMessageBox *shownQuestion(QWidget &window)
{
    QMessageBox *box = nullptr;
    testsupport::spinUntil([&] {
        for (QMessageBox *candidate : window.findChildren<QMessageBox *>())
            if (candidate->isVisible())
                box = candidate;
        return box != nullptr;
    });
    return box;
}

// An effect panel whose preview a test makes dirty, recording what the palette asks of it. The last one
// made is known, for panels the engine makes by class name.
class RecordingEffectPanel : public RKPropertiesHandler {
public:
    static inline RecordingEffectPanel *made = nullptr;
    RecordingEffectPanel()
    {
        made = this;
        view.setObjectName(QStringLiteral("recordingEffectPanel"));
    }

    QStringList calls;
    bool dirty = false;
    QWidget view;

    void setProperties() override
    {
        calls << QStringLiteral("setProperties");
        dirty = false;
    }
    void updateView() override {}
    QVariantMap propertiesDict() const override { return {}; }
    QWidget *propertiesView() override { return &view; }
    QWidget *commonPropertiesView() override { return nullptr; }
    void updateCommonPropertyView() override {}
    QVariantMap shadowPropDictionary() const override { return {}; }
    void validatePropertyControls(bool) override {}
    QString propertyDictionaryName() const override { return QStringLiteral("mProperties"); }
    bool isEffectDirty() const override { return dirty; }
    void setEffectDirty(bool flag) override { dirty = flag; }
    void setEdgeTypeToNone() override { calls << QStringLiteral("setEdgeTypeToNone"); }
};
