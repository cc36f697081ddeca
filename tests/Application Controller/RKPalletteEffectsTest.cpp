// The palette column's tabs and its effects: leaving an effect whose preview is not yet flattened asks
// first (or discards silently when the user asked not to be asked), the answers complete or undo the
// change, and the flatten command asks before it flattens.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKTabViewControl.h"
#include "Document/RKImageDocument.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKTool.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class EffectCreator : public RKEventHandler {
public:
    int resigned = 0;
    QString className() const override { return QStringLiteral("EffectCreator"); }
    void executeActionWithInfo(const QVariantMap &) override {}
    void resignEventHandler() override { ++resigned; }
};

// An engine of two effects (2002, 2004) and no tools, with an image document, recording the actions and
// the effects taken off the document.
class EffectsEngine : public IRKEngine {
public:
    EffectsEngine()
    {
        int cell = 0;
        for (int id : {2002, 2004}) {
            panels[id] = std::make_shared<RecordingEffectPanel>();
            creators[id] = std::make_shared<EffectCreator>();
            auto tool = std::make_shared<RKTool>(QString::number(id), creators[id], panels[id]);
            // A cell in the palette, as the tool list gives the shipped effects.
            tool->setPaletteCell(cell++, QStringLiteral("Effect_Pressed"));
            effects.insert(QString::number(id), tool);
        }
        document = std::make_shared<RKImageDocument>();
    }

    const RKToolTable &getTools() const override { return tools; }
    const RKToolTable &getEffects() const override { return effects; }
    void removeEffectWithId(const QString &id) override { removed << id; }
    std::shared_ptr<RKDocument> getActiveDocument() const override { return document; }
    void setActiveDocument(const std::shared_ptr<RKDocument> &) override {}
    RKAnnotationList selectedObjects() const override { return {}; }
    void setSelection(const std::shared_ptr<RKDrawableObject> &) override {}
    void addToSelection(const std::shared_ptr<RKDrawableObject> &) override {}
    void removeSelection(const std::shared_ptr<RKDrawableObject> &) override {}
    void deSelectAnnotations(const RKAnnotationList &) override {}
    bool isSelectedAnnotationAtTop() const override { return false; }
    bool isSelectedAnnotationAtBottom() const override { return false; }
    void addObject(const std::shared_ptr<RKDrawableObject> &) override {}
    void frontAnnotations(const RKAnnotationList &) override {}
    void backAnnotations(const RKAnnotationList &) override {}
    void wipeAnnotations() override {}
    void executeAction(const std::optional<QString> &id, const QVariantMap & = {}) override
    {
        actions << id.value_or(QString());
    }
    QWidget *getView() const override { return nullptr; }
    void setUpdate() override {}
    std::shared_ptr<RKBaseLayer> layerForKey(const QString &) override { return nullptr; }
    RKCursorController *cursorManager() const override { return nullptr; }

    RKToolTable tools, effects;
    std::map<int, std::shared_ptr<RecordingEffectPanel>> panels;
    std::map<int, std::shared_ptr<EffectCreator>> creators;
    std::shared_ptr<RKDocument> document;
    QStringList actions, removed;
};

// Clicks the button of the question up now whose role is the wanted one, with its box ticked or not.
void answer(QMessageBox *box, QMessageBox::ButtonRole role, bool ticked = false)
{
    ASSERT_TRUE(box);
    if (box->checkBox())
        box->checkBox()->setChecked(ticked);
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == role) {
            button->click();
            return;
        }
    FAIL() << "no button of that role";
}

void click(RKTabViewControl *tabs, int pressAt, int releaseAt)
{
    const auto send = [&](QEvent::Type type, int x) {
        QMouseEvent event(type, QPointF(x, 5), tabs->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tabs, &event);
    };
    send(QEvent::MouseButtonPress, pressAt);
    send(QEvent::MouseButtonRelease, releaseAt);
}

class PalletteEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults.setObject(true, kFlattenPendingMsg);
        defaults.setObject(true, kShowFlattenMsg);
        palette = new RKPalletteUIController(&engine, nullptr, &window);
        window.resize(300, 500);
        window.show();
        tabs = palette->tabViewControl();
        tabs->setFixedWidth(301); // no multiple of three: two pixels right of the third tab give 3
        ASSERT_TRUE(testsupport::spinUntil([&] { return tabs->isVisible() && tabs->width() == 301; }));
    }
    void TearDown() override
    {
        defaults.setObject(true, kFlattenPendingMsg);
        defaults.setObject(true, kShowFlattenMsg);
    }
    int xOfSegment(int segment) const { return tabs->segmentRect(segment).center().x(); }
    void showEffectsWithPendingPreviewOf(int effect)
    {
        click(tabs, xOfSegment(2), xOfSegment(2));
        ASSERT_EQ(palette->selectedPalletteType(), RKPalletteUIController::Effects);
        palette->effectButton(effect)->click();
        ASSERT_EQ(palette->currentPalletteType(), effect);
        engine.panels[effect]->dirty = true; // the first change of the preview
    }

    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    EffectsEngine engine;
    QWidget window;
    RKPalletteUIController *palette = nullptr;
    RKTabViewControl *tabs = nullptr;
};

TEST_F(PalletteEffects, AnotherEffectWithAPendingPreviewAsksAndTheAnswerCompletesOrUndoesTheChoice)
{
    struct Case {
        const char *what;
        bool ask;     // "kFlattenPendingMsg"
        bool discard; // the answer, when asked
        int current;  // the effect afterwards
        bool removed; // the old preview taken off the document
    };
    const Case cases[] = {
        {"asked, discarded", true, true, 2004, true},
        {"asked, kept", true, false, 2002, false},
        {"not asked", false, false, 2004, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(tabs, xOfSegment(1), xOfSegment(1));
        defaults.setObject(true, kFlattenPendingMsg);
        showEffectsWithPendingPreviewOf(2002);
        engine.removed.clear();
        engine.panels[2002]->calls.clear();
        defaults.setObject(c.ask, kFlattenPendingMsg);
        palette->effectButton(2004)->click();
        if (c.ask)
            answer(shownQuestion(window), c.discard ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        else
            EXPECT_FALSE(palette->flattenConfirmationHandler()->alert());
        EXPECT_EQ(palette->currentPalletteType(), c.current);
        EXPECT_TRUE(palette->effectButton(c.current)->isChecked());
        EXPECT_EQ(engine.removed, c.removed ? QStringList{"2002"} : QStringList{});
        // A discarded preview returns its panel to the stored style; a kept one stays dirty.
        EXPECT_EQ(engine.panels[2002]->calls.contains(QStringLiteral("setProperties")), c.removed);
        EXPECT_EQ(engine.panels[2002]->dirty, !c.removed);
        engine.panels[2002]->dirty = false;
    }
}

TEST_F(PalletteEffects, TheCurrentEffectClickedAgainDoesNothingEvenWithAPendingPreview)
{
    showEffectsWithPendingPreviewOf(2002);
    engine.actions.clear();
    palette->effectButton(2002)->click();
    EXPECT_FALSE(palette->flattenConfirmationHandler()->alert());
    EXPECT_TRUE(engine.actions.isEmpty());
    EXPECT_TRUE(engine.panels[2002]->dirty);
}

TEST_F(PalletteEffects, LeavingTheEffectsTabWithAPendingPreviewAsksFirst)
{
    struct Case {
        const char *what;
        bool discard;
        int palette; // afterwards
        int segment; // the tab shown chosen afterwards
        bool removed;
    };
    const Case cases[] = {
        {"discarded: the tools are shown, the preview cleaned up first", true, 1, 1, true},
        {"kept: the effects stay", false, 2, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(tabs, xOfSegment(1), xOfSegment(1));
        showEffectsWithPendingPreviewOf(2004);
        engine.removed.clear();
        click(tabs, xOfSegment(1), xOfSegment(1));
        // Until the answer the tools tab is drawn pressed and the effects stay.
        EXPECT_EQ(tabs->pressedSegment(), 1);
        EXPECT_EQ(palette->selectedPalletteType(), RKPalletteUIController::Effects);
        answer(shownQuestion(window), c.discard ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        EXPECT_EQ(palette->selectedPalletteType(), c.palette);
        EXPECT_EQ(tabs->selectedSegment(), c.segment);
        EXPECT_EQ(tabs->pressedSegment(), -1);
        EXPECT_EQ(engine.removed, c.removed ? QStringList{"2004"} : QStringList{});
        engine.panels[2004]->dirty = false;
    }
}

TEST_F(PalletteEffects, TheTabControlPostsOnlyAReleaseOnThePressedTabAndTheRightEdgeMeansEffects)
{
    int posted = 0;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        kPalleteUpdatedNotificationKey, nullptr, [&](const platform::Notification &) { ++posted; }, this);
    // The column opens on the organizer. Pressed on the effects, released on the tools: nothing.
    EXPECT_EQ(palette->selectedPalletteType(), RKPalletteUIController::Organizer);
    click(tabs, xOfSegment(2), xOfSegment(1));
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(tabs->selectedSegment(), 0);
    // A press on the tab shown is ignored.
    click(tabs, xOfSegment(0), xOfSegment(0));
    EXPECT_EQ(posted, 0);
    // The last two pixels lie right of the third full tab: segment 3, taken as the effects.
    EXPECT_EQ(tabs->imageIndexAtPoint(QPoint(300, 5)), 3U);
    click(tabs, 300, 300);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(palette->selectedPalletteType(), RKPalletteUIController::Effects);
    EXPECT_EQ(tabs->selectedSegment(), 2);
    // The right edge again while the effects are shown is a click on the tab shown: nothing is reloaded,
    // and a pending preview stays even when the user asked not to be asked.
    palette->effectButton(2002)->click();
    engine.panels[2002]->dirty = true;
    engine.actions.clear();
    defaults.setObject(false, kFlattenPendingMsg);
    click(tabs, 300, 300);
    EXPECT_TRUE(engine.actions.isEmpty());
    EXPECT_TRUE(engine.panels[2002]->dirty);
    EXPECT_EQ(palette->currentPalletteType(), 2002);
    center.removeObserver(this);
    engine.panels[2002]->dirty = false;
}

TEST_F(PalletteEffects, FlattenAsksUnlessTurnedOffAndTheTickedBoxTurnsTheQuestionOff)
{
    click(tabs, xOfSegment(2), xOfSegment(2));
    // Cancelled: nothing flattened, the setting kept.
    engine.actions.clear();
    palette->flattenDocument();
    answer(qobject_cast<QMessageBox *>(palette->flattenSheet()), QMessageBox::RejectRole, true);
    EXPECT_FALSE(engine.actions.contains(QStringLiteral("3020")));
    EXPECT_TRUE(defaults.boolForKey(kShowFlattenMsg));
    // Confirmed with the box ticked: flattened, and the next flatten runs without the question.
    palette->flattenDocument();
    answer(qobject_cast<QMessageBox *>(palette->flattenSheet()), QMessageBox::AcceptRole, true);
    EXPECT_EQ(engine.actions.count(QStringLiteral("3020")), 1);
    EXPECT_FALSE(defaults.boolForKey(kShowFlattenMsg));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !palette->flattenSheet(); }));
    palette->flattenDocument();
    EXPECT_FALSE(palette->flattenSheet());
    EXPECT_EQ(engine.actions.count(QStringLiteral("3020")), 2);
}

TEST_F(PalletteEffects, AControlStateChangeAsksBeforeAPendingEdgePreviewGoes)
{
    struct Case {
        const char *what;
        bool dirty;
        bool discard;
        bool edgeReset; // setEdgeTypeToNone
        bool removed;
    };
    const Case cases[] = {
        {"nothing pending: reset at once", false, false, true, false},
        {"pending, discarded", true, true, true, true},
        {"pending, kept", true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(tabs, xOfSegment(1), xOfSegment(1));
        showEffectsWithPendingPreviewOf(2004);
        engine.panels[2004]->dirty = c.dirty;
        engine.panels[2004]->calls.clear();
        engine.removed.clear();
        palette->setControlState(false);
        if (c.dirty)
            answer(shownQuestion(window), c.discard ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        EXPECT_EQ(engine.panels[2004]->calls.contains(QStringLiteral("setEdgeTypeToNone")), c.edgeReset);
        EXPECT_EQ(engine.removed, c.removed ? QStringList{"2004"} : QStringList{});
        EXPECT_EQ(palette->currentPalletteType(), 2004);
        engine.panels[2004]->dirty = false;
    }
}

} // namespace
