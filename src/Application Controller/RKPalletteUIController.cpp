#include "Application Controller/RKPalletteUIController.h"

#include "UI/RKImageButton.h"

#include "Application Controller/RKPalletteBackgroundImageView.h"
#include "Application Controller/RKTabViewControl.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/Actions/RKSelectionActions.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Library/RKCollection.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKGeneralPane.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Properties/Panels/RKCommonPropertiesHandler.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCellsPerRow = 4;
const QString kUpdateLockStatusNotification = QStringLiteral("UpdateLockStatusNotification");

QPixmap bundleImage(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

const int kSegmentNumbers[] = {0, 1, 2, 3};

} // namespace

const void *palleteSegmentObject(int segment)
{
    return segment >= 0 && segment < int(std::size(kSegmentNumbers)) ? &kSegmentNumbers[segment] : nullptr;
}

int palleteSegmentOf(const platform::Notification &notification)
{
    return notification.object ? *static_cast<const int *>(notification.object) : -1;
}

RKPalletteUIController::RKPalletteUIController(IRKEngine *engine,
                                               RKMainUIControllerProtocol *mainUIController, QWidget *parent)
    : RKToolPalleteView(parent), mEngine(engine), mMainUIController(mainUIController)
{
    setObjectName(QStringLiteral("toolPalleteView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    mTabViewControl = new RKTabViewControl(this, this);
    column->addWidget(mTabViewControl);
    mPalettes = new QStackedWidget(this);
    // The organizer's page stands on the palette's ground picture.
    mLibraryPage = new RKPalletteBackgroundImageView(mPalettes);
    mLibraryPage->setObjectName(QStringLiteral("organizerPallete"));
    new QVBoxLayout(mLibraryPage);
    // The source list leaves a pixel of the ground at its sides and the ground's border below it.
    mLibraryPage->layout()->setContentsMargins(1, 0, 1, 8);
    mPalettes->addWidget(mLibraryPage);
    mToolPalletteView = loadToolsUI();
    mPalettes->addWidget(mToolPalletteView);
    mEffectsPalletteView = loadEffectsUI();
    mPalettes->addWidget(mEffectsPalletteView);
    // The cells keep their size and place whatever panel shows under them; a panel taller than the room
    // left scrolls instead of pushing the grid together.
    mPalettes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(mPalettes);
    auto *panelScroller = new QScrollArea(this);
    panelScroller->setObjectName(QStringLiteral("panelScroller"));
    panelScroller->setWidgetResizable(true);
    panelScroller->setFrameShape(QFrame::NoFrame);
    panelScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panelHolder = new QWidget(panelScroller);
    mPanelSlot = new QVBoxLayout(panelHolder);
    mPanelSlot->setContentsMargins(1, 0, 1, 0);
    mPanelSlot->addStretch(1);
    panelScroller->setWidget(panelHolder);
    column->addWidget(panelScroller, 1);
    mPanelScroller = panelScroller;
    // Without a panel the room under the grid shows the column's ground, not an empty white box.
    showPanelGround(false);

    auto &center = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](const QString &name, auto handler) {
        center.addObserver(name, nullptr, handler, this);
    };
    for (const QString &name : {kAnnotationSelectionChanged, kUpdateLockStatusNotification})
        observe(name, [this](const platform::Notification &n) { loadViewWithUpdatedProperties(n); });
    observe(kActivateSelectToolNotification,
            [this](const platform::Notification &) { indicateOnStateForSelectionTool(); });
    observe(kPalleteUpdatedNotificationKey, [this](const platform::Notification &n) {
        if (const int segment = palleteSegmentOf(n); segment >= 0)
            changePalleteWithSelectedSegment(segment);
    });
    observe(kFlattenActionDidEndNotification, [this](const platform::Notification &) { flattenDidEnd(); });
    observe(kEffectAnnotationSelectionChanged,
            [this](const platform::Notification &n) { loadEffectsViewWithUpdatedProperties(n); });
    observe(kDocumentLoadPostprocessCompleted,
            [this](const platform::Notification &) { updatePropertyUI(); });
    observe(kHistoryUpdatedNotificationKey, [this](const platform::Notification &n) { setSelectionTool(n); });
    observe(kEffectsCleanUpNotificationKey,
            [this](const platform::Notification &) { cleanUpAppliedEffects(); });
    observe(kDocumentUnPinningDidEndNotification,
            [this](const platform::Notification &) { setSelectedPalletteType(mPalletteType); });
    observe(kSelectAnnotationAfterDrawingValueChangedNotification, [this](const platform::Notification &) {
        if (mPalletteType == Tools)
            updateSelectedToolInfo();
    });

    // The column opens on the organizer, whose page holds the source list the window gives it.
    organizeCollections();
    activateSelectionTool();
}

RKPalletteUIController::~RKPalletteUIController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (mFlattenSheet) {
        mFlattenSheet->disconnect();
        delete mFlattenSheet;
    }
    // The panel outlives the column: hand its view back before the column's children go.
    removeDisplayedPropertiesView();
}

namespace {

// One grid of checkable cells, four to a row, of the tools the tool list offers a cell, in its order: each
// with its picture from the tool table (Off) and the picture of a chosen cell (On), its name under it in
// 10 pt, its tooltip.
QWidget *makeGrid(QWidget *parent, QButtonGroup *group, const RKToolTable &table, const QString &namePrefix)
{
    auto *view = new QWidget(parent);
    view->setAutoFillBackground(true);
    auto *grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    group->setExclusive(true);
    QList<std::shared_ptr<RKTool>> cells;
    for (const std::shared_ptr<RKTool> &tool : table)
        if (tool && tool->paletteIndex() >= 0)
            cells.append(tool);
    std::sort(cells.begin(), cells.end(),
              [](const auto &a, const auto &b) { return a->paletteIndex() < b->paletteIndex(); });
    for (qsizetype index = 0; index < cells.size(); ++index) {
        const std::shared_ptr<RKTool> &tool = cells[index];
        const QString key = tool->imageName();
        const QString id = tool->actionID();
        auto *cell = new QToolButton(view);
        cell->setObjectName(namePrefix + id);
        cell->setCheckable(true);
        cell->setAutoRaise(true);
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QFont font = cell->font();
        font.setPointSize(10);
        cell->setFont(font);
        cell->setText(platform::localized(key + QStringLiteral("_name")));
        cell->setToolTip(platform::localized(key));
        QIcon icon;
        if (!tool->toolImage().isNull())
            icon.addPixmap(QPixmap::fromImage(tool->toolImage()), QIcon::Normal, QIcon::Off);
        if (const QPixmap pressed = bundleImage(tool->pressedImageName()); !pressed.isNull())
            icon.addPixmap(pressed, QIcon::Normal, QIcon::On);
        cell->setIcon(icon);
        cell->setIconSize(QSize(32, 32));
        grid->addWidget(cell, int(index / kCellsPerRow), int(index % kCellsPerRow));
        group->addButton(cell, id.toInt());
        if (tool->getPropertiesController())
            tool->getPropertiesController()->setActionId(id);
    }
    return view;
}

} // namespace

QWidget *RKPalletteUIController::loadToolsUI()
{
    mToolSet = new QButtonGroup(this);
    QWidget *grid = makeGrid(this, mToolSet, mEngine->getTools(), QStringLiteral("tool_"));
    connect(mToolSet, &QButtonGroup::idClicked, this, [this](int id) { changePalleteTools(id); });
    // The select button sits above the grid, on the grid's ground.
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("toolPallete"));
    view->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    mSelectButton = new RKImageButton(view);
    mSelectButton->setObjectName(QStringLiteral("selectButton"));
    mSelectButton->setToolTip(platform::localized(QStringLiteral("Select_tool")));
    connect(mSelectButton, &QAbstractButton::clicked, this, [this] { select(); });
    layout->addWidget(mSelectButton, 0, Qt::AlignLeft);
    layout->addWidget(grid);
    indicateVisualStateForSelectionTool(false);
    return view;
}

void RKPalletteUIController::indicateVisualStateForSelectionTool(bool active)
{
    mSelectionToolActiveStatus = active;
    if (!mSelectButton)
        return;
    if (!isAppActive() && window() && window()->isVisible())
        mSelectButton->setImageNames(
            active ? QStringLiteral("select_blue_disabled") : QStringLiteral("select_disabled"), {});
    else if (active)
        mSelectButton->setImageNames(QStringLiteral("select_blue_up"), QStringLiteral("select_blue_down"));
    else
        mSelectButton->setImageNames(QStringLiteral("select_up"), QStringLiteral("select_down"));
}

void RKPalletteUIController::select()
{
    if (mCurrentTool == kSelectToolId)
        return;
    checkCell(mToolSet, kSelectToolId);
    changeTool(kSelectToolId);
}

QWidget *RKPalletteUIController::loadEffectsUI()
{
    mEffectSet = new QButtonGroup(this);
    QWidget *view = makeGrid(this, mEffectSet, mEngine->getEffects(), QStringLiteral("effect_"));
    view->setObjectName(QStringLiteral("effectsPallete"));
    connect(mEffectSet, &QButtonGroup::idClicked, this, [this](int id) { changePalleteEffects(id); });
    return view;
}

void RKPalletteUIController::setLibraryView(QWidget *view, std::function<void()> loadLibraryView)
{
    if (view)
        mLibraryPage->layout()->addWidget(view);
    mLoadLibraryView = std::move(loadLibraryView);
}

bool RKPalletteUIController::browserShowsTrash() const
{
    const BrowserState shown = browserState();
    return shown.collectionType == RKCollection::kTrash || shown.parentCollectionType == RKCollection::kTrash;
}

void RKPalletteUIController::resetPropertiesViewFrame()
{
    layout()->invalidate();
    layout()->activate();
}

QAbstractButton *RKPalletteUIController::toolButton(int toolId) const
{
    return mToolSet->button(toolId);
}

QAbstractButton *RKPalletteUIController::effectButton(int effectId) const
{
    return mEffectSet->button(effectId);
}

QString RKPalletteUIController::getActiveToolId() const
{
    if (mPalletteType == Effects)
        return mCurrentEffect == kNoEffect ? QString() : QString::number(mCurrentEffect);
    if (mPalletteType == Tools)
        return mCurrentTool == kNoTool ? QString() : QString::number(mCurrentTool);
    return {};
}

bool RKPalletteUIController::isAppActive() const
{
    return window() && window()->isActiveWindow();
}

void RKPalletteUIController::setSelectedPalletteType(int type)
{
    mPalletteType = type;
    if (type == Tools || type == Effects) {
        const bool image = hasImageDocument();
        mToolPalletteView->setEnabled(image);
        mEffectsPalletteView->setEnabled(image);
    }
}

void RKPalletteUIController::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        updateForActivation();
    RKToolPalleteView::changeEvent(event);
}

bool RKPalletteUIController::event(QEvent *event)
{
    // The window's activation reaches the widgets inside it as these two, not as an activation change.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        updateForActivation();
    return RKToolPalleteView::event(event);
}

void RKPalletteUIController::updateForActivation()
{
    // The cells' ground is lighter while the window is active.
    const QColor ground = isAppActive() ? QColor(174, 174, 174) : QColor::fromRgbF(0.816, 0.816, 0.816);
    for (QWidget *grid : {mToolPalletteView, mEffectsPalletteView}) {
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Window, ground);
        grid->setPalette(palette);
    }
    if (mPalletteType == Effects)
        if (RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect))
            panel->setDeactiveImage(!isAppActive());
    indicateVisualStateForSelectionTool(mSelectionToolActiveStatus);
}

void RKPalletteUIController::changePalleteTools(int toolId)
{
    // The current tool clicked again stays chosen and nothing else happens.
    if (toolId == mCurrentTool) {
        mToolSet->button(toolId)->setChecked(true);
        return;
    }
    // Many X11 window managers take Alt with a click for moving windows, so the inversion may not arrive.
    mOptionKeyIsPressed = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    changeTool(toolId);
}

void RKPalletteUIController::changeTool(int toolId)
{
    indicateVisualStateForSelectionTool(toolId == kSelectToolId);
    if (toolId != mCurrentTool) {
        mEngine->setSelection(nullptr);
        mCurrentTool = toolId;
        checkCell(mToolSet, toolId);
        if (mPalletteType == Tools)
            removeDisplayedPropertiesView();
        associateSelectedToolWithEngine(QString::number(toolId));
    }
    applyCursor();
}

void RKPalletteUIController::associateSelectedToolWithEngine(const QString &toolId)
{
    mEngine->executeAction(toolId, {{kSelectAnnotationAfterDrawing, selectAnnotationAfterDrawing()}});
    if (mPalletteType != Tools)
        return;
    removeDisplayedPropertiesView();
    RKPropertiesHandler *panel = panelOfTool(toolId);
    if (!panel || !panel->propertiesView())
        return;
    showPropertiesView(panel->propertiesView());
    mToolPropertiesView = panel->propertiesView();
    panel->updateView();
    panel->validatePropertyControls(isEditingAllowed());
}

QVariant RKPalletteUIController::selectAnnotationAfterDrawing() const
{
    const auto &defaults = platform::UserDefaults::standardUserDefaults();
    if (mOptionKeyIsPressed)
        return defaults.boolForKey(kSelectAnnotationAfterDrawing) ? 0 : 1;
    return int(defaults.integerForKey(kSelectAnnotationAfterDrawing));
}

void RKPalletteUIController::updateSelectedToolInfo()
{
    if (mCurrentTool != kNoTool)
        mEngine->updateAction(QString::number(mCurrentTool),
                              {{kSelectAnnotationAfterDrawing, selectAnnotationAfterDrawing()}});
}

void RKPalletteUIController::loadViewWithUpdatedProperties(const platform::Notification &notification)
{
    // The area selection's own selections leave its panel as it is.
    if (mPalletteType != Tools || mCurrentTool == kAreaSelectionToolId)
        return;
    // A selection on the canvas ends the effect that was chosen.
    checkIfFlatteningIsPending();
    mCurrentEffect = kNoEffect;
    const int count = notification.userInfo.value(kSelectedObjCnt).toInt();
    const QStringList toolIds = notification.userInfo.value(kToolId).toStringList();
    removeDisplayedPropertiesView();
    if (count <= 0)
        return;
    if (mCurrentTool != kSelectToolId)
        activateSelectionTool();
    if (count > 1) {
        showCommonPanel();
        return;
    }
    if (toolIds.isEmpty())
        return;
    RKPropertiesHandler *panel = panelOfTool(toolIds.first());
    if (!panel || !panel->propertiesView())
        return;
    showPropertiesView(panel->propertiesView());
    mToolPropertiesView = panel->propertiesView();
    const bool hasDocument = mEngine->getActiveDocument() != nullptr;
    panel->validatePropertyControls(hasDocument);
    panel->setSelectionMode(true);
    panel->updateView();
    const auto selected = mEngine->selectedObjects();
    const bool locked = !selected.isEmpty() && selected.first()->isLocked();
    if (hasDocument && locked) {
        panel->validatePropertyControls(false);
        panel->updateShadowInspectorForLockedAnnotation();
    }
    panel->setAnnotationIsLocked(locked);
}

void RKPalletteUIController::showCommonPanel()
{
    // Several annotations share one panel, showing the sections any of them carries.
    RKCommonPropertiesHandler &panel = RKCommonPropertiesHandler::sharedCommonPropertiesHandler();
    if (!panel.showSelection(mEngine->selectedObjects()))
        return;
    showPropertiesView(panel.propertiesView());
    mToolPropertiesView = panel.propertiesView();
}

void RKPalletteUIController::activateSelectionTool()
{
    indicateOnStateForSelectionTool();
}

void RKPalletteUIController::indicateOnStateForSelectionTool()
{
    mCurrentTool = kSelectToolId;
    checkCell(mToolSet, kSelectToolId);
    indicateVisualStateForSelectionTool(true);
    associateSelectedToolWithEngine(QString::number(kSelectToolId));
    applyCursor();
}

void RKPalletteUIController::setSelectionTool(const platform::Notification &notification)
{
    // A document added, imported or brought back makes the selection tool current; one added (a capture,
    // an import) also brings the organizer forward, with the library beside the editor.
    const int state = notification.userInfo.value(kDocumentUpdateState, -1).toInt();
    if (state != 0 && state != 1)
        return;
    activateSelectionTool();
    if (state != 0)
        return;
    organizeCollections();
    if (mMainUIController && mMainUIController->currentWindowLayout() == kEditorWithToolsLayout)
        showLibraryBesideEditor();
}

void RKPalletteUIController::showLibraryBesideEditor()
{
    // Through the window's announcement, so that the toolbar and the menus follow the layout as well.
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, this,
                                                       {{WindowLayoutKey, kEditorWithToolsAndLibraryLayout}});
}

void RKPalletteUIController::organizeCollections()
{
    // The shown panel goes with its palette; the current tool stays as it is.
    removeDisplayedPropertiesView();
    if (mPalletteType == Effects) {
        checkCell(mEffectSet, kNoEffect);
        mCurrentEffect = kNoEffect;
    }
    mTabViewControl->setSelectedSegment(Organizer);
    setSelectedPalletteType(Organizer);
    mPalettes->setCurrentWidget(mLibraryPage);
    if (mLoadLibraryView)
        mLoadLibraryView();
}

void RKPalletteUIController::changePalleteWithSelectedSegment(int segment)
{
    // A click at the far right edge of the tab control gives 3.
    if (segment > Effects) {
        segment = Effects;
        mTabViewControl->setSelectedSegment(Effects);
    }
    // The tab already shown: nothing to change, and its pending preview stays.
    if (segment == mPalletteType)
        return;
    mTabViewControl->setSelectedSegment(segment);
    mEngine->executeAction(kToolEffectDummyActionId);
    removeLastSelectedPropertyView();
    setSelectedPalletteType(segment);
    mPalettes->setCurrentIndex(segment);
    const bool trash = browserShowsTrash();
    if (segment == Tools || segment == Effects) {
        // The trash's documents are not edited: the keys stay with the browser showing them.
        if (QWidget *view = trash ? browserState().view : mEngine->getView())
            view->setFocus(Qt::OtherFocusReason);
        if (mMainUIController)
            mMainUIController->deselectOtherDocumentsExceptActiveDocument();
    } else {
        if (mLoadLibraryView)
            mLoadLibraryView();
        // The trash is shown where it is, in the library alone or beside the editor alone.
        if (!trash)
            showLibraryBesideEditor();
    }
    executeToolOrEffectActions();
    applyCursor();
    if (mMainUIController)
        mMainUIController->setEnabledPropertiesButton(segment != Effects);
    if (segment == Effects)
        indicateVisualStateForSelectionTool(false);
    if ((segment == Tools || segment == Effects) && !trash)
        platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, this,
                                                           {{WindowLayoutKey, kEditorWithToolsLayout}});
    // The panel of a selection kept over the switch is shown again.
    if (segment == Tools && !mEngine->selectedObjects().isEmpty())
        mEngine->lastMinuteMethod();
    if (QWidget *view = mEngine->getView())
        view->update();
}

void RKPalletteUIController::selectedTool(int segment)
{
    const bool pending = checkIfFlatteningIsPending();
    mTabViewControl->setSelectedSegment(segment);
    if (pending) {
        mTabViewControl->handleFlattenPendingState();
        return;
    }
    platform::NotificationCenter::defaultCenter().post(kPalleteUpdatedNotificationKey,
                                                       palleteSegmentObject(segment));
}

void RKPalletteUIController::removeLastSelectedPropertyView()
{
    if (mPalletteType == Tools) {
        removeDisplayedPropertiesView();
        checkCell(mToolSet, kNoTool);
        mCurrentTool = kNoTool;
    } else if (mPalletteType == Effects) {
        removeDisplayedPropertiesView();
        checkCell(mEffectSet, kNoEffect);
        mCurrentEffect = kNoEffect;
    }
}

void RKPalletteUIController::executeToolOrEffectActions()
{
    QString actionId = kToolsActionId;
    if (mPalletteType == Tools) {
        activateSelectionTool();
    } else if (mPalletteType == Effects) {
        actionId = kEffectsActionId;
    } else {
        activateSelectionTool();
        actionId = kOrganizerActionId;
    }
    // Only the trash itself holds the palette's action back; a search inside it does not.
    if (!isMovieDocument() && browserState().collectionType != RKCollection::kTrash)
        mEngine->executeAction(actionId);
}

void RKPalletteUIController::setControlState(bool flag)
{
    const auto validate = [&](RKPropertiesHandler *panel) {
        panel->validatePropertyControls(flag);
        const int layout = mMainUIController ? mMainUIController->currentWindowLayout() : 0;
        if (flag && (!mEngine->getActiveDocument() || layout == kCameraLayout || isMovieDocument() ||
                     layout == kLibraryOnlyLayout))
            panel->validatePropertyControls(false);
    };
    // The selection tool stays current behind the organizer, so from there the effects come with a tool
    // still set: the effects shown decide.
    if (mCurrentTool != kNoTool && mPalletteType != Effects) {
        if (RKPropertiesHandler *panel = panelOfTool(QString::number(mCurrentTool)))
            validate(panel);
        return;
    }
    if (mCurrentEffect == kNoEffect)
        return;
    RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect);
    if (!panel)
        return;
    // The edge type goes back to none only once nothing of the preview is left to lose: a preview still
    // pending is asked about first (or discarded when the user asked not to be asked).
    if (!checkIfFlatteningIsPending())
        panel->setEdgeTypeToNone();
    else
        mFlattenConfirmationHandler.informFlattenPendingState(this, window());
    validate(panel);
    if (isMovieDocument())
        panel->setBlankThumbnail();
}

void RKPalletteUIController::showPropertiesView(QWidget *view)
{
    // Above the slot's stretch, so that the panel sits at the top.
    mPanelSlot->insertWidget(0, view);
    view->show();
    showPanelGround(true);
}

void RKPalletteUIController::showPanelGround(bool shown)
{
    mPanelScroller->viewport()->setAutoFillBackground(shown);
    if (QWidget *holder = mPanelScroller->widget())
        holder->setAutoFillBackground(shown);
}

void RKPalletteUIController::removeDisplayedPropertiesView()
{
    for (QWidget **shown : {&mToolPropertiesView, &mEffectPropertiesView}) {
        if (!*shown)
            continue;
        mPanelSlot->removeWidget(*shown);
        (*shown)->hide();
        (*shown)->setParent(nullptr);
        *shown = nullptr;
    }
    showPanelGround(false);
}

void RKPalletteUIController::checkCell(QButtonGroup *grid, int id)
{
    const QSignalBlocker blocker(grid);
    if (QAbstractButton *cell = grid->button(id)) {
        cell->setChecked(true);
        return;
    }
    // No cell of that id: none is shown chosen.
    grid->setExclusive(false);
    if (QAbstractButton *checked = grid->checkedButton())
        checked->setChecked(false);
    grid->setExclusive(true);
}

RKPropertiesHandler *RKPalletteUIController::panelOfTool(const QString &toolId) const
{
    const auto tool = mEngine->getTools().value(toolId);
    return tool ? tool->getPropertiesController().get() : nullptr;
}

bool RKPalletteUIController::hasImageDocument() const
{
    return std::dynamic_pointer_cast<RKImageDocument>(mEngine->getActiveDocument()) != nullptr;
}

bool RKPalletteUIController::isMovieDocument() const
{
    const auto document = mEngine->getActiveDocument();
    return document && document->documentMediaType() == kDocumentMediaTypeMovie;
}

bool RKPalletteUIController::isEditingAllowed() const
{
    const int layout = mMainUIController ? mMainUIController->currentWindowLayout() : 0;
    return hasImageDocument() && layout != kLibraryOnlyLayout && layout != kCameraLayout;
}

void RKPalletteUIController::applyCursor()
{
    if (RKCursorController *cursors = mEngine->cursorManager())
        cursors->setAsCurrentCursor();
}
