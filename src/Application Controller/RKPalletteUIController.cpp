#include "Application Controller/RKPalletteUIController.h"

#include "Document/RKImageDocument.h"
#include "Engine/Actions/RKSelectionActions.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKMainUIControllerProtocol.h"
#include "UI/Properties/RKPropertiesHandler.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The palette's own list: which tools it offers and in which order, whatever the tool table holds.
struct PaletteEntry {
    int id;
    const char *key; // the tooltip key; the name key is it with "_name"
    const char *alternateImage;
};
constexpr PaletteEntry kPaletteEntries[] = {
    {3001, "Select_tool", "tools_select_pressed"}, {1006, "Pencil_tool", "Brush_Pressed"},
    {1007, "Paint_tool", "Fill_Pressed"},          {1009, "Text_tool", "Text_Pressed"},
    {1001, "Shape_tool", "Shapes_Pressed"},        {1008, "Arrow_tool", "Arrows_Pressed"},
    {2379, "Callout_tool", "Callout_Pressed"},     {1003, "Line_tool", "Line_Pressed"},
    {1005, "Stamp_tool", "Stamp_Pressed"},         {1010, "Blur_tool", "Blur_Pressed"},
    {1011, "Eraser_tool", "tools_eraser_sel"},     {1012, "Marquee_tool", "tools_marquee_sel"},
};
constexpr int kToolsPerRow = 4;
// The main window's layouts in which nothing of a document can be edited: the library alone, the camera.
constexpr int kLibraryOnlyLayout = 47;
constexpr int kCameraLayout = 49;

QPixmap bundleImage(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

} // namespace

RKPalletteUIController::RKPalletteUIController(IRKEngine *engine,
                                               RKMainUIControllerProtocol *mainUIController, QWidget *parent)
    : RKToolPalleteView(parent), mEngine(engine), mMainUIController(mainUIController)
{
    setObjectName(QStringLiteral("toolPalleteView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addLayout(loadToolsUI());
    mPanelSlot = new QVBoxLayout;
    mPanelSlot->setContentsMargins(1, 0, 1, 0);
    column->addLayout(mPanelSlot);
    column->addStretch(1);

    auto &center = platform::NotificationCenter::defaultCenter();
    for (const QString &name : {kAnnotationSelectionChanged, QStringLiteral("UpdateLockStatusNotification")})
        center.addObserver(
            name, nullptr,
            [this](const platform::Notification &notification) {
                loadViewWithUpdatedProperties(notification);
            },
            this);
    center.addObserver(
        kActivateSelectToolNotification, nullptr,
        [this](const platform::Notification &) { indicateOnStateForSelectionTool(); }, this);
    activateSelectionTool();
}

RKPalletteUIController::~RKPalletteUIController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The panel outlives the column: hand its view back before the column's children go.
    removeDisplayedPropertiesView();
}

QGridLayout *RKPalletteUIController::loadToolsUI()
{
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    mToolSet = new QButtonGroup(this);
    mToolSet->setExclusive(true);
    const RKToolTable &tools = mEngine->getTools();
    int index = 0;
    for (const PaletteEntry &entry : kPaletteEntries) {
        const QString key = QString::fromLatin1(entry.key);
        const QString id = QString::number(entry.id);
        auto *cell = new QToolButton(this);
        cell->setObjectName(QStringLiteral("tool_") + id);
        cell->setCheckable(true);
        cell->setAutoRaise(true);
        cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QFont font = cell->font();
        font.setPointSize(10);
        cell->setFont(font);
        cell->setText(platform::localized(key + QStringLiteral("_name")));
        cell->setToolTip(platform::localized(key));
        // A tool the table lacks still gets its cell, without image or panel.
        QIcon icon;
        if (const auto tool = tools.value(id); tool && !tool->toolImage().isNull())
            icon.addPixmap(QPixmap::fromImage(tool->toolImage()), QIcon::Normal, QIcon::Off);
        if (const QPixmap pressed = bundleImage(QString::fromLatin1(entry.alternateImage)); !pressed.isNull())
            icon.addPixmap(pressed, QIcon::Normal, QIcon::On);
        cell->setIcon(icon);
        cell->setIconSize(QSize(32, 32));
        grid->addWidget(cell, index / kToolsPerRow, index % kToolsPerRow);
        mToolSet->addButton(cell, entry.id);
        if (const auto tool = tools.value(id); tool && tool->getPropertiesController())
            tool->getPropertiesController()->setActionId(id);
        ++index;
    }
    connect(mToolSet, &QButtonGroup::idClicked, this, [this](int id) { changePalleteTools(id); });
    return grid;
}

QAbstractButton *RKPalletteUIController::toolButton(int toolId) const
{
    return mToolSet->button(toolId);
}

QString RKPalletteUIController::getActiveToolId() const
{
    return mCurrentTool == kNoTool ? QString() : QString::number(mCurrentTool);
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
    if (toolId != mCurrentTool) {
        mEngine->setSelection(nullptr);
        mCurrentTool = toolId;
        if (QAbstractButton *cell = mToolSet->button(toolId); cell && !cell->isChecked())
            cell->setChecked(true);
        removeDisplayedPropertiesView();
        associateSelectedToolWithEngine(QString::number(toolId));
    }
    applyCursor();
}

void RKPalletteUIController::associateSelectedToolWithEngine(const QString &toolId)
{
    mEngine->executeAction(toolId, {{kSelectAnnotationAfterDrawing, selectAnnotationAfterDrawing()}});
    removeDisplayedPropertiesView();
    RKPropertiesHandler *panel = panelOfTool(toolId);
    if (!panel || !panel->propertiesView())
        return;
    showPropertiesView(panel);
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

void RKPalletteUIController::loadViewWithUpdatedProperties(const platform::Notification &notification)
{
    // The area selection's own selections leave its panel as it is.
    if (mCurrentTool == kAreaSelectionToolId)
        return;
    const int count = notification.userInfo.value(kSelectedObjCnt).toInt();
    const QStringList toolIds = notification.userInfo.value(kToolId).toStringList();
    removeDisplayedPropertiesView();
    if (count <= 0)
        return;
    if (mCurrentTool != kSelectToolId)
        activateSelectionTool();
    // A mixed selection's common panel is not built yet: it shows no panel.
    if (count != 1 || toolIds.isEmpty())
        return;
    RKPropertiesHandler *panel = panelOfTool(toolIds.first());
    if (!panel || !panel->propertiesView())
        return;
    showPropertiesView(panel);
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

void RKPalletteUIController::activateSelectionTool()
{
    indicateOnStateForSelectionTool();
}

void RKPalletteUIController::indicateOnStateForSelectionTool()
{
    mCurrentTool = kSelectToolId;
    mToolSet->button(kSelectToolId)->setChecked(true);
    associateSelectedToolWithEngine(QString::number(kSelectToolId));
    applyCursor();
}

void RKPalletteUIController::showPropertiesView(RKPropertiesHandler *panel)
{
    mToolPropertiesView = panel->propertiesView();
    mPanelSlot->addWidget(mToolPropertiesView);
    mToolPropertiesView->show();
}

void RKPalletteUIController::removeDisplayedPropertiesView()
{
    if (!mToolPropertiesView)
        return;
    mPanelSlot->removeWidget(mToolPropertiesView);
    mToolPropertiesView->hide();
    mToolPropertiesView->setParent(nullptr);
    mToolPropertiesView = nullptr;
}

RKPropertiesHandler *RKPalletteUIController::panelOfTool(const QString &toolId) const
{
    const auto tool = mEngine->getTools().value(toolId);
    return tool ? tool->getPropertiesController().get() : nullptr;
}

bool RKPalletteUIController::isEditingAllowed() const
{
    const int layout = mMainUIController ? mMainUIController->currentWindowLayout() : 0;
    return std::dynamic_pointer_cast<RKImageDocument>(mEngine->getActiveDocument()) != nullptr &&
           layout != kLibraryOnlyLayout && layout != kCameraLayout;
}

void RKPalletteUIController::applyCursor()
{
    if (RKCursorController *cursors = mEngine->cursorManager())
        cursors->setAsCurrentCursor();
}
