#pragma once

#include "Engine/RKEngineKeys.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKFlattenConfirmationHandler.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "UI/RKToolPalleteView.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class IRKEngine;
class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QGridLayout;
class QStackedWidget;
class QVBoxLayout;
class RKMainUIControllerProtocol;
class RKPropertiesHandler;
class RKTabViewControl;
class RKTool;
class RKImageButton;

inline const QString kEffectsCleanUpNotificationKey = QStringLiteral("EffectsCleanUpNotificationKey");

// "PalleteUpdatedNotificationKey" carries the palette's segment as its object, a pointer to the number.
const void *palleteSegmentObject(int segment);
// -1 for a notification without a segment.
int palleteSegmentOf(const platform::Notification &notification);

// The main window's palette column: the tab control (organizer, tools, effects), the palette of the chosen
// tab (the organizer's library view, the grid of the twelve tools or the grid of the image effects) and
// under it one slot showing the panel of the chosen tool or effect or of the one selected annotation. The
// slot only borrows a panel's view; the panel (its tool's) keeps owning it.
//
// An effect shows a live preview that is not yet part of the image; leaving the effect with a preview
// still pending asks whether to discard it ("kFlattenPendingMsg"), and flattening asks first as well
// ("ShowFlattenMsg").
class RKPalletteUIController : public RKToolPalleteView, public RKFlattenConfirmationDelegate {
    Q_OBJECT

public:
    static constexpr int kNoTool = 13;
    static constexpr int kNoEffect = 7;
    static constexpr int kSelectToolId = 3001;
    static constexpr int kAreaSelectionToolId = 1012;
    static constexpr int kWatermarkEffectId = 2007;
    enum PalletteType { Organizer = 0, Tools = 1, Effects = 2 };

    RKPalletteUIController(IRKEngine *engine, RKMainUIControllerProtocol *mainUIController,
                           QWidget *parent = nullptr);
    ~RKPalletteUIController() override;

    // The button of a tool (effect) of the grid; null for an id the grid does not offer.
    QAbstractButton *toolButton(int toolId) const;
    // The button beside the tool grid that makes the selection tool current.
    RKImageButton *selectButton() const { return mSelectButton; }
    bool selectionToolActiveStatus() const { return mSelectionToolActiveStatus; }
    QAbstractButton *effectButton(int effectId) const;
    RKTabViewControl *tabViewControl() const { return mTabViewControl; }
    RKFlattenConfirmationHandler *flattenConfirmationHandler() { return &mFlattenConfirmationHandler; }
    // The organizer tab shows this view (the library's source list), and the step that gives it the keys
    // runs each time the tab comes forward; none: the tab is empty.
    void setLibraryView(QWidget *view, std::function<void()> loadLibraryView = {});
    // What the library browser beside the palette shows: the type of its collection and of that
    // collection's parent (the trash and its searches stay in the library), and the browser's view.
    struct BrowserState {
        int collectionType = 0;
        int parentCollectionType = 0;
        QWidget *view = nullptr;
    };
    // The window answers for its browser; without an answer the browser shows no trash.
    void setBrowserState(std::function<BrowserState()> browserState)
    {
        mBrowserState = std::move(browserState);
    }
    // After the window's layout changed: the palette and the panel under it take their places in the
    // column's new height at once, the panel right under the palette.
    void resetPropertiesViewFrame();

    // The current effect (effects shown) or tool (tools shown) in decimal; empty for the organizer or
    // while none is chosen.
    QString getActiveToolId() const;
    int selectedPalletteType() const { return mPalletteType; }
    void setSelectedPalletteType(int type);
    int selectedPalletteEffectType() const { return mCurrentEffect; }
    // The current effect, kNoEffect when none.
    int currentPalletteType() const { return mCurrentEffect; }
    // The panel view now in the slot, null when none is.
    QWidget *shownPropertiesView() const
    {
        return mToolPropertiesView ? mToolPropertiesView : mEffectPropertiesView;
    }
    bool isAppActive() const;

    // The menu's choice of a tab: as a click on it, after the question about a pending preview.
    void selectedTool(int segment);
    // Makes the tool current as a click on its cell does.
    void changeTool(int toolId);
    void activateSelectionTool();
    void indicateOnStateForSelectionTool();
    // The select button shows the selection tool as current or not, in the window's active or inactive
    // pictures.
    void indicateVisualStateForSelectionTool(bool active);
    void select();
    // Chooses an effect as a click on its cell does.
    void changePalleteEffects(int effectId);
    // Whether a preview of the current effect waits to be flattened and the user wants to be asked about
    // it. When the user asked not to be asked, a waiting preview is discarded here and the answer is no.
    bool checkIfFlatteningIsPending();
    // Flattens the active document's effects into its image, after the question unless it was turned off.
    void flattenDocument();
    // The question asked before flattening, while it is up.
    QDialog *flattenSheet() const { return mFlattenSheet; }
    // The window enables (or disables) the editor's controls.
    void setControlState(bool flag);

    // The answers of the question about a pending preview when an effect was chosen.
    void flattenDiscardedOption() override;
    void flattenCancelOption() override;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *loadToolsUI();
    // The cells' ground, the effect panel's pictures and the select button follow the window's activation.
    void updateForActivation();
    QWidget *loadEffectsUI();
    void changePalleteTools(int toolId);
    void associateSelectedToolWithEngine(const QString &toolId);
    void associateSelectedEffectWithEngine(const QString &effectId);
    QVariant selectAnnotationAfterDrawing() const;
    void updateSelectedToolInfo();
    void loadViewWithUpdatedProperties(const platform::Notification &notification);
    void loadEffectsViewWithUpdatedProperties(const platform::Notification &notification);
    void changePalleteWithSelectedSegment(int segment);
    void removeLastSelectedPropertyView();
    void executeToolOrEffectActions();
    void cleanUpAppliedEffects();
    void updatePropertyUI();
    void flattenDidEnd();
    void setSelectionTool(const platform::Notification &notification);
    // Shows the organizer's page: its tab chosen, no panel under it.
    void organizeCollections();
    // The library comes back beside the editor.
    void showLibraryBesideEditor();
    BrowserState browserState() const { return mBrowserState ? mBrowserState() : BrowserState{}; }
    // The browser shows the trash, or a collection inside it.
    bool browserShowsTrash() const;
    void putUpFlattenSheet();
    void showPropertiesView(QWidget *view);
    void showCommonPanel();
    void removeDisplayedPropertiesView();
    void checkCell(QButtonGroup *grid, int id);
    RKPropertiesHandler *panelOfTool(const QString &toolId) const;
    RKPropertiesHandler *panelOfEffect(int effectId) const;
    bool hasImageDocument() const;
    bool isMovieDocument() const;
    bool isEditingAllowed() const;
    void applyCursor();

    IRKEngine *mEngine;
    RKMainUIControllerProtocol *mMainUIController;
    RKTabViewControl *mTabViewControl = nullptr;
    QStackedWidget *mPalettes = nullptr;
    QWidget *mLibraryPage = nullptr;
    std::function<void()> mLoadLibraryView;
    std::function<BrowserState()> mBrowserState;
    QWidget *mToolPalletteView = nullptr;
    QWidget *mEffectsPalletteView = nullptr;
    QButtonGroup *mToolSet = nullptr;
    RKImageButton *mSelectButton = nullptr;
    bool mSelectionToolActiveStatus = false;
    QButtonGroup *mEffectSet = nullptr;
    QVBoxLayout *mPanelSlot = nullptr;
    // Its ground is drawn only while it holds a panel: a tool without one leaves the palette's ground.
    QScrollArea *mPanelScroller = nullptr;
    void showPanelGround(bool shown);
    QWidget *mToolPropertiesView = nullptr;
    QWidget *mEffectPropertiesView = nullptr;
    RKFlattenConfirmationHandler mFlattenConfirmationHandler;
    QPointer<QDialog> mFlattenSheet;
    int mPalletteType = Organizer;
    int mCurrentTool = kNoTool;
    int mCurrentEffect = kNoEffect;
    bool mOptionKeyIsPressed = false;
};
