// The effects side of the palette column: choosing an effect, its panel, and the two questions that keep
// an effect's pending preview and the image's flatten from losing work unasked.
#include "Application Controller/RKPalletteUIController.h"

#include "Document/RKImageDocument.h"
#include "Effects/RKEffect.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorPresenter.h"

#include <QButtonGroup>

// Effects are kept under their id in decimal, so 2007 is looked up as "2007". The result is null
// for an id the engine holds no effect under and for an effect without a panel, so callers test
// it. The caller only borrows the pointer.
RKPropertiesHandler *RKPalletteUIController::panelOfEffect(int effectId) const
{
    const auto effect = mEngine->getEffects().value(QString::number(effectId));
    return effect ? effect->getPropertiesController().get() : nullptr;
}

// Judges the effect in mCurrentEffect, so it has to be called before that field moves to a new
// choice. True means the caller must stop and ask. False means it may go on, also when a waiting
// preview was just discarded here.
bool RKPalletteUIController::checkIfFlatteningIsPending()
{
    if (mCurrentEffect == kNoEffect || !mEngine->getActiveDocument())
        return false;
    RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect);
    if (!panel)
        return false;
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kFlattenPendingMsg))
        return panel->isEffectDirty();
    // The user asked not to be asked: a pending preview is discarded without a word.
    if (panel->isEffectDirty())
        platform::NotificationCenter::defaultCenter().post(kEffectsCleanUpNotificationKey, this);
    return false;
}

void RKPalletteUIController::changePalleteEffects(int effectId)
{
    // Choosing the current effect again starts nothing anew, so a pending preview and its panel
    // stay; only the cell's check is restored.
    if (effectId == mCurrentEffect) {
        checkCell(mEffectSet, effectId);
        return;
    }
    // The clicked cell stays chosen while the question is up; the answer completes or undoes the choice.
    if (checkIfFlatteningIsPending()) {
        // While the question is up mCurrentEffect still names the old effect and the grid's
        // checked cell the new one. Both answers work from that pair, so neither may change here.
        mFlattenConfirmationHandler.informFlattenPendingState(this, window());
        return;
    }
    mCurrentEffect = effectId;
    // An effect the grid has no cell for (the watermark, chosen from the menu) shows no cell chosen.
    checkCell(mEffectSet, effectId);
    removeDisplayedPropertiesView();
    associateSelectedEffectWithEngine(QString::number(effectId));
    applyCursor();
}

// Drops the preview, then completes the choice that was held back. A checked cell other than
// mCurrentEffect is the new effect, and it goes through the same steps changePalleteEffects
// skipped when it stopped to ask.
void RKPalletteUIController::flattenDiscardedOption()
{
    if (RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect))
        panel->setEffectDirty(false);
    platform::NotificationCenter::defaultCenter().post(kEffectsCleanUpNotificationKey, this);
    // The question came from a control state change: the preview is gone, the effect stays chosen.
    const int chosen = mEffectSet->checkedId();
    // checkedId() is -1 when no cell is checked, which counts as no new choice.
    if (chosen < 0 || chosen == mCurrentEffect) {
        if (RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect))
            panel->setEdgeTypeToNone();
        return;
    }
    mCurrentEffect = chosen;
    removeDisplayedPropertiesView();
    associateSelectedEffectWithEngine(QString::number(chosen));
    applyCursor();
}

// mCurrentEffect did not move when the question went up, so checking its cell again undoes the
// click. If it is the watermark (2007), which has no cell, the grid shows none chosen.
void RKPalletteUIController::flattenCancelOption()
{
    checkCell(mEffectSet, mCurrentEffect);
}

// Takes the current effect out of the engine and sets its panel back to its stored style.
// mCurrentEffect is left as it is, so the effect stays chosen.
void RKPalletteUIController::cleanUpAppliedEffects()
{
    if (mCurrentEffect == kNoEffect)
        return;
    const auto effect = mEngine->getEffects().value(QString::number(mCurrentEffect));
    if (!effect)
        return;
    // The creator gives up event handling before the effect it serves is removed.
    if (const auto creator = effect->getCreator())
        creator->resignEventHandler();
    mEngine->removeEffectWithId(QString::number(mCurrentEffect));
    if (RKPropertiesHandler *panel = effect->getPropertiesController().get())
        panel->setProperties();
}

// Starts the effect in the engine and puts its panel in the slot. A movie gets the panel but
// neither the effect's own action nor the thumbnails.
void RKPalletteUIController::associateSelectedEffectWithEngine(const QString &effectId)
{
    mEngine->executeAction(kToolEffectDummyActionId);
    if (!isMovieDocument())
        mEngine->executeAction(effectId);
    removeDisplayedPropertiesView();
    RKPropertiesHandler *panel = panelOfEffect(effectId.toInt());
    if (!panel)
        return;
    if (QWidget *view = panel->propertiesView()) {
        showPropertiesView(view);
        mEffectPropertiesView = view;
        if (!isMovieDocument())
            panel->setThumbnailImageForEffects();
        panel->validatePropertyControls(isEditingAllowed());
        panel->updateView();
    }
    // Comes last, so that whatever the set-up above marked, checkIfFlatteningIsPending finds no
    // pending preview on a newly chosen effect.
    panel->setEffectDirty(false);
}

// Swaps the panel to match a selection: up to one object gets the effect's own panel, several get
// the common one. The old panel goes first, so an effect without a panel leaves the slot empty.
void RKPalletteUIController::loadEffectsViewWithUpdatedProperties(const platform::Notification &notification)
{
    removeDisplayedPropertiesView();
    // A notification without a count reads as 0 and takes the single-object branch. Without ids
    // the current effect's panel is used, but a count above 1 then shows nothing.
    const int count = notification.userInfo.value(kSelectedObjCnt).toInt();
    const QStringList ids = notification.userInfo.value(kToolId).toStringList();
    const int effectId = ids.isEmpty() ? mCurrentEffect : ids.first().toInt();
    RKPropertiesHandler *panel = panelOfEffect(effectId);
    if (!panel)
        return;
    if (count <= 1) {
        if (QWidget *view = panel->propertiesView()) {
            showPropertiesView(view);
            mEffectPropertiesView = view;
        }
        panel->validatePropertyControls(mEngine->getActiveDocument() != nullptr);
        panel->updateView();
    } else if (!ids.isEmpty()) {
        if (QWidget *view = panel->commonPropertiesView()) {
            showPropertiesView(view);
            mEffectPropertiesView = view;
        }
        panel->updateCommonPropertyView();
    }
}

void RKPalletteUIController::updatePropertyUI()
{
    RKPropertiesHandler *panel = panelOfEffect(mCurrentEffect);
    if (!panel)
        return;
    // The cast gives null for a movie or when no document is active; both then count as having no
    // such effect.
    const auto document = std::dynamic_pointer_cast<RKImageDocument>(mEngine->getActiveDocument());
    bool present = false;
    if (document && document->effectContainer())
        for (const auto &effect : document->effectContainer()->objectEnumerator())
            present = present || effect->toolId() == QString::number(mCurrentEffect);
    // A document without an effect of the current kind shows the panel's stored style.
    if (!present)
        panel->setProperties();
    panel->updateView();
}

// Does nothing while the organizer is shown. The question is skipped when it was turned off or no
// document is active, and the action then runs at once.
void RKPalletteUIController::flattenDocument()
{
    if (mPalletteType != Tools && mPalletteType != Effects)
        return;
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kShowFlattenMsg) &&
        mEngine->getActiveDocument()) {
        putUpFlattenSheet();
        return;
    }
    mEngine->executeAction(kFlattenActionId);
}

void RKPalletteUIController::putUpFlattenSheet()
{
    // One question at a time: a second request while it is up is dropped.
    if (mFlattenSheet)
        return;
    RKQuestion question;
    question.objectName = QStringLiteral("flattenSheet");
    question.icon = RKQuestion::Icon::Question;
    question.title = platform::localized(QStringLiteral("FLATTEN_IMAGE_TITLE"));
    question.message = platform::localized(QStringLiteral("FLATTEN_IMAGE_MSG"));
    question.buttons = {{platform::localized(QStringLiteral("Flatten_Ok")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("CANCEL")), RKQuestion::Role::Reject}};
    question.suppression = platform::localized(QStringLiteral("DONT_SHOW_AGAIN"));
    question.window = window();
    // The answer comes later through the callback, so flattenDocument has returned by then. Button
    // 0 is the first in the list above, the flatten one.
    mFlattenSheet = RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        mFlattenSheet = nullptr;
        // Only the flatten button acts; cancelling leaves the setting as it was.
        if (answer.button != 0)
            return;
        mEngine->executeAction(kFlattenActionId);
        // The setting holds whether to ask, the reverse of the tick: a ticked box stores false,
        // and the next flattenDocument flattens without asking.
        platform::UserDefaults::standardUserDefaults().setObject(!answer.suppressed, kShowFlattenMsg);
    });
}

// Passes the end of a flatten to the panel of the shown palette's current tool or effect; under
// the organizer no panel is told.
void RKPalletteUIController::flattenDidEnd()
{
    RKPropertiesHandler *panel = nullptr;
    if (mPalletteType == Effects)
        panel = panelOfEffect(mCurrentEffect);
    else if (mPalletteType == Tools)
        panel = panelOfTool(QString::number(mCurrentTool));
    if (panel)
        panel->flattenDidEnd();
}
