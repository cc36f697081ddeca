// The canvas's contextual menus: one annotation, several annotations, the canvas itself, nothing selected.
#include "UI/Editor/RKEditorViewController.h"

#include "Document/RKImageDocument.h"
#include "Engine/Actions/RKBaseAction.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKToolListKeys.h"
#include "Global Declarations/RKSystem.h"
#include "Platform/Foundation/Localization.h"
#include "UI/Editor/RKEditorView.h"

#include <QMenu>

namespace {

// Builds the four contextual menus once and picks one of them for a click. buildContextualMenus
// fills the menu members, with entries that either call the controller's own edit commands or send
// an action id straight to the engine. menuForEvent first replays the click so that the selection
// is current, then chooses by what the engine reports as selected. The menus are kept and reused,
// so a change made to one while choosing lasts for later clicks.
RKEngine *engine()
{
    return RKEngine::sharedEngine();
}

// The workbench item kept only from 10.10.3 on.
constexpr int kNewerSystemsOnlyTag = -2;

// The menu is the connection's context object, so the callback goes away with the menu. The tag is
// stored as the action's data, where menuForEvent looks for it; the default 0 marks an ordinary
// entry.
QAction *addAction(QMenu *menu, const char *key, std::function<void()> perform, int tag = 0)
{
    QAction *action = menu->addAction(platform::localized(QString::fromLatin1(key)));
    QObject::connect(action, &QAction::triggered, menu, std::move(perform));
    action->setData(tag);
    return action;
}

// The parameters are copied into the callback when the menu is built, so each click sends the same
// map. Anything that depends on the current selection has to be worked out by the action itself.
void addEngineAction(QMenu *menu, const char *key, const QString &actionId, QVariantMap info = {},
                     int tag = 0)
{
    addAction(
        menu, key, [actionId, info] { engine()->executeAction(actionId, info); }, tag);
}

// The alignment commands, on the canvas only or also within the selection.
QMenu *alignmentMenu(QMenu *parent, bool withinSelection)
{
    QMenu *align = parent->addMenu(platform::localized(QStringLiteral("CM_Align")));
    struct Entry {
        const char *key;
        int type;
    };
    static const Entry selectionEntries[] = {
        {"CM_Align_Top", 0},
        {"CM_Align_Bottom", 1},
        {"CM_Align_Left", 2},
        {"CM_Align_Right", 3},
        {"CM_Align_Center_X", 4},
        {"CM_Align_Center_Y", 5},
        {"CM_Align_Canvas_Center_X", 6},
        {"CM_Align_Canvas_Center_Y", 7},
    };
    for (const Entry &entry : selectionEntries) {
        // Types 0 to 5 align annotations with one another and need several of them; 6 and 7 centre
        // on the canvas and also make sense for one. With withinSelection false, only those last
        // two are added.
        if (!withinSelection && entry.type < 6)
            continue;
        addEngineAction(align, entry.key, kAlignActionKey, {{kAlignActionType, entry.type}});
    }
    return align;
}

} // namespace

// Must run before menuForEvent, which returns these members and goes through the entries of
// mWorkbenchCM. The edit entries call the controller's methods, so they follow the same text-first
// rules as the main menu's commands.
void RKEditorViewController::buildContextualMenus()
{
    mSingleAnnotationCM = new QMenu();
    addAction(mSingleAnnotationCM, "CM_Cut", [this] { cutSelectedItems(); });
    addAction(mSingleAnnotationCM, "CM_Copy", [this] { copySelectedItems(); });
    addAction(mSingleAnnotationCM, "CM_Paste", [this] { pasteSelectedItems(); });
    addAction(mSingleAnnotationCM, "CM_Duplicate", [this] { duplicateSelectedItems(); });
    addAction(mSingleAnnotationCM, "CM_Delete", [this] { deleteSelectedItems(); });
    mSingleAnnotationCM->addSeparator();
    addEngineAction(mSingleAnnotationCM, "CM_Bring_To_Front", QStringLiteral("3004"));
    addEngineAction(mSingleAnnotationCM, "CM_Send_To_Back", QStringLiteral("3005"));
    addEngineAction(mSingleAnnotationCM, "CM_Lock", QStringLiteral("3010"));
    addEngineAction(mSingleAnnotationCM, "CM_Unlock", QStringLiteral("3011"));
    mSingleAnnotationCM->addSeparator();
    alignmentMenu(mSingleAnnotationCM, false);

    // Differs from the menu for one annotation: no pasting and no change of stacking order, but
    // the full set of alignments.
    mMultipleAnnotationCM = new QMenu();
    addAction(mMultipleAnnotationCM, "CM_Cut", [this] { cutSelectedItems(); });
    addAction(mMultipleAnnotationCM, "CM_Copy", [this] { copySelectedItems(); });
    addAction(mMultipleAnnotationCM, "CM_Duplicate", [this] { duplicateSelectedItems(); });
    addAction(mMultipleAnnotationCM, "CM_Delete", [this] { deleteSelectedItems(); });
    mMultipleAnnotationCM->addSeparator();
    addEngineAction(mMultipleAnnotationCM, "CM_Lock", QStringLiteral("3010"));
    addEngineAction(mMultipleAnnotationCM, "CM_Unlock", QStringLiteral("3011"));
    mMultipleAnnotationCM->addSeparator();
    alignmentMenu(mMultipleAnnotationCM, true);

    mCanvasCM = new QMenu();
    addAction(mCanvasCM, "CM_Copy", [this] { copySelectedItems(); });
    addAction(mCanvasCM, "CM_Paste", [this] { pasteSelectedItems(); });
    addAction(mCanvasCM, "CM_Select_All", [this] { selectAllAnnotations(); });
    mCanvasCM->addSeparator();
    addEngineAction(mCanvasCM, "CM_Resize_Canvas_To_Fit", kResizeCanvasToFitActionId);
    addEngineAction(mCanvasCM, "CM_Flip_Horizontal", kFlipHorizontalActionId);
    addEngineAction(mCanvasCM, "CM_Flip_Vertical", kFlipVerticalActionId);

    mWorkbenchCM = new QMenu();
    addAction(mWorkbenchCM, "CM_Paste", [this] { pasteSelectedItems(); });
    addAction(mWorkbenchCM, "CM_Select_All", [this] { selectAllAnnotations(); });
    addAction(mWorkbenchCM, "CM_Invert_Selection", [this] { invertSelection(); });
    mWorkbenchCM->addSeparator();
    // The tag lets menuForEvent find and remove this entry without relying on its localized title.
    addEngineAction(mWorkbenchCM, "CM_Flatten", kFlattenActionId, {}, kNewerSystemsOnlyTag);
    // Comes last because it goes through all four menus and the submenus they have by then.
    setFontForContextualMenu();
}

void RKEditorViewController::setFontForContextualMenu()
{
    // The menus' own face is not installed here; DejaVu Sans at the same size stands in.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12.0);
    for (QMenu *menu : {mSingleAnnotationCM, mMultipleAnnotationCM, mCanvasCM, mWorkbenchCM}) {
        menu->setFont(font);
        // The alignment menus are children of their parent menu and are given the font explicitly;
        // findChildren also reaches deeper levels.
        for (QMenu *submenu : menu->findChildren<QMenu *>())
            submenu->setFont(font);
    }
}

QMenu *RKEditorViewController::menuForEvent(const RKEvent &event)
{
    // The press and release select what lies under the pointer first.
    RKEvent press(RKEvent::Type::LeftMouseDown, event.locationInWindow(), 0, 1);
    RKEvent release(RKEvent::Type::LeftMouseUp, event.locationInWindow(), 0, 1);
    // Both halves are sent before anything is read, so the choice below sees the selection this
    // click leaves and not the one before it.
    mouseDown(press);
    mouseUp(release);
    const auto document = engine()->activeImageDocument();
    if (!document)
        return nullptr;
    // Tested before the count, since the count leaves the canvas out: a selected canvas alone
    // would give 0 and lead to the workbench menu.
    if (document->isSelectedObjectCanvas())
        return mCanvasCM;
    const qsizetype selected = engine()->getSelectedAnnotationsExcludeCanvas().size();
    if (selected == 1)
        return mSingleAnnotationCM;
    if (selected >= 2)
        return mMultipleAnnotationCM;
    // Kept only from 10.10.3 on (and on this desktop's own answer, the newest); once removed it stays
    // removed. A version that cannot be read removes it.
    const QString version = qEnvironmentVariable(qPrintable(kProductVersionEnvironmentKey));
    const QStringList parts = version.split(QLatin1Char('.'));
    // One number without a dot is not readable, nor is a second part that is not a number. A
    // missing or non-numeric third part counts as 0.
    bool readable = parts.size() > 1;
    const int minor = readable ? parts[1].toInt(&readable) : -1;
    const int patch = parts.size() > 2 ? parts[2].toInt() : 0;
    // Traced: 10.10.2 fails because its patch is not above 2, 10.10.3 passes, and 10.11 passes on
    // the minor number alone. An unset or empty variable keeps the entry.
    const bool keep = version.isEmpty() || (readable && (minor > 10 || (minor == 10 && patch > 2)));
    if (!keep) {
        // actions() returns a list of its own, so removing and deleting entries inside the loop
        // does not disturb it. Separators and untagged entries read as 0 and stay.
        for (QAction *action : mWorkbenchCM->actions()) {
            if (action->data().toInt() == kNewerSystemsOnlyTag) {
                mWorkbenchCM->removeAction(action);
                delete action;
            }
        }
    }
    return mWorkbenchCM;
}
