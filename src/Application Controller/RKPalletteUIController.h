#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKToolPalleteView.h"

#include <QString>
#include <QVariant>

class IRKEngine;
class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QVBoxLayout;
class RKMainUIControllerProtocol;
class RKPropertiesHandler;

// The main window's palette column: the grid of the twelve tools, each chosen by a click on its button,
// and under it one slot showing the panel of the chosen tool or of the one selected annotation. The slot
// only borrows a panel's view; the panel (its tool's) keeps owning it.
class RKPalletteUIController : public RKToolPalleteView {
    Q_OBJECT

public:
    static constexpr int kNoTool = 13;
    static constexpr int kSelectToolId = 3001;
    static constexpr int kAreaSelectionToolId = 1012;

    RKPalletteUIController(IRKEngine *engine, RKMainUIControllerProtocol *mainUIController,
                           QWidget *parent = nullptr);
    ~RKPalletteUIController() override;

    // The button of a tool of the grid; null for an id the grid does not offer.
    QAbstractButton *toolButton(int toolId) const;
    // The current tool in decimal; empty while none is.
    QString getActiveToolId() const;
    // The panel view now in the slot, null when none is.
    QWidget *shownPropertiesView() const { return mToolPropertiesView; }

    // Makes the tool current as a click on its cell does.
    void changeTool(int toolId);
    void activateSelectionTool();

private:
    QGridLayout *loadToolsUI();
    void changePalleteTools(int toolId);
    void associateSelectedToolWithEngine(const QString &toolId);
    QVariant selectAnnotationAfterDrawing() const;
    void loadViewWithUpdatedProperties(const platform::Notification &notification);
    void indicateOnStateForSelectionTool();
    void showPropertiesView(RKPropertiesHandler *panel);
    void removeDisplayedPropertiesView();
    RKPropertiesHandler *panelOfTool(const QString &toolId) const;
    bool isEditingAllowed() const;
    void applyCursor();

    IRKEngine *mEngine;
    RKMainUIControllerProtocol *mMainUIController;
    QButtonGroup *mToolSet = nullptr;
    QVBoxLayout *mPanelSlot = nullptr;
    QWidget *mToolPropertiesView = nullptr;
    int mCurrentTool = kNoTool;
    bool mOptionKeyIsPressed = false;
};
