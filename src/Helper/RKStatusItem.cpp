/*
 * Keeps a tray icon and three menus in step with the delegate, which holds the menu models, the
 * picture name and the choice of menu. refresh() pulls that state in; user actions travel the
 * other way, from a menu action through a command string to the delegate's menuCommand(). Commands
 * are looked up by an item's tag, and an item without one stays disabled. An event filter notes
 * how the last click was made, so that the action it triggers can report an Option click.
 */
#include "Helper/RKStatusItem.h"

#include "Helper/StatusSpotlightController.h"
#include "Preferences/RKKeyNames.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <utility>

namespace O = RKCaptureProcessOwner;

namespace {

// glyph() places its shapes by fixed coordinates around (11, 11), the middle of this size, so the
// two change together.
constexpr int kPictureSize = 22;

// Drawn here, so the helper needs no picture files: a camera-like square, a red dot while recording with a
// brighter ring for the glow, two bars when paused; "_blue_BG" pictures sit on the highlight.
QPixmap glyph(const QString &base, bool darkGlow)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A prefix test, so that the plain and the "_glow" names both end up with the dot.
    if (base.startsWith(QLatin1String("statusBar_recording"))) {
        if (base.endsWith(QLatin1String("_glow"))) {
            painter.setBrush(darkGlow ? QColor(255, 255, 255, 150) : QColor(255, 120, 120, 200));
            // The glow goes first: the dot of radius 6 then covers the middle of this circle of
            // radius 9, leaving a ring 3 pixels wide.
            painter.drawEllipse(QPointF(11, 11), 9, 9);
        }
        painter.setBrush(QColor(210, 30, 30));
        painter.drawEllipse(QPointF(11, 11), 6, 6);
        return pixmap;
    }
    // Names other than the pause and recording ones land here too and get the grey body with a
    // round hole.
    painter.setBrush(base == QLatin1String("statusBar_pause") ? QColor(200, 140, 0) : QColor(60, 60, 60));
    painter.drawRoundedRect(QRectF(3, 5, 16, 12), 3, 3);
    // Holes, so that a template keeps the shape.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    if (base == QLatin1String("statusBar_pause")) {
        painter.drawRect(QRectF(8, 8, 2, 6));
        painter.drawRect(QRectF(12, 8, 2, 6));
    } else {
        painter.drawEllipse(QPointF(11, 11), 3, 3);
    }
    return pixmap;
}

// The item's title with its key as this desktop names it, in the menu's shortcut column (which otherwise
// shows Qt's own names, "Meta" for Super).
QString shownTitle(const RKLinkMenuItem &item)
{
    // Without a key there is no tab in the title either, and front() below needs a non-empty
    // string.
    if (item.keyEquivalent.isEmpty())
        return item.title;
    const qint64 modifiers = item.keyEquivalentModifierMask & ~RKKeyNames::kFunctionKeyMask;
    const QString stored = RKKeyNames::stringForModifiers(modifiers) +
                           RKKeyNames::stringForCharacter(0, item.keyEquivalent.front().unicode());
    return item.title + u'\t' + RKKeyNames::shownShortcut(stored, RKKeyNames::KeyPlace::GlobalHotKey);
}

// The items keep their actions while the same items are listed, so an open menu is not rebuilt under the
// pointer (the elapsed time changes every second, a pause swaps two items).
bool sameItems(const RKLinkMenu &a, const RKLinkMenu &b)
{
    // Only tags and their order are compared. A changed title, key or hidden flag still counts as
    // the same items, and fill() updates those in place.
    if (a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i)
        if (a.items.at(i).tag != b.items.at(i).tag)
            return false;
    return true;
}

// The menu's slot in mDrawn, which has three entries; a further kind would need its own slot
// there.
int indexOf(RKStatusItem::MenuKind kind)
{
    return kind == RKStatusItem::MenuKind::Record ? 1 : kind == RKStatusItem::MenuKind::DeviceRecord ? 2 : 0;
}

} // namespace

// The delegate is held by reference and must outlive this item. The closing refresh() already
// reads its menu models and picture, so it has to be ready for that when it is passed in.
RKStatusItem::RKStatusItem(CaptureAppDelegate &delegate) : mDelegate(delegate)
{
    for (MenuKind kind : {MenuKind::Status, MenuKind::Record, MenuKind::DeviceRecord}) {
        QMenu *shown = menu(kind);
        shown->installEventFilter(this);
        connect(shown, &QMenu::aboutToShow, this, [this, kind] { menuOpens(kind); });
        connect(shown, &QMenu::aboutToHide, this, [this, kind] { mDelegate.menuDidClose(kind); });
    }
    // Template pictures follow the bar's colours.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    refresh();
}

RKStatusItem::~RKStatusItem()
{
    // The application object may be gone before this item, so it is looked up again rather than
    // remembered.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

QMenu *RKStatusItem::menu(MenuKind kind)
{
    switch (kind) {
    case MenuKind::Record:
        return &mRecordMenu;
    case MenuKind::DeviceRecord:
        return &mDeviceRecordMenu;
    case MenuKind::Status:
        break;
    }
    return &mStatusMenu;
}

QString RKStatusItem::commandForStatusTag(qint64 tag, bool isLastItem)
{
    // Position wins over the tag: the last item quits whatever its tag, so an item appended after
    // it would take over that role.
    if (isLastItem)
        return O::quitRavik;
    switch (tag) {
    case 5:
        return O::ShowRavik;
    case 1:
    case 3:
    case 6:
    case 7:
        return O::captureImage;
    case 8:
    case 9:
        return O::screenRecord;
    case 20:
        return O::captureURLFromActiveBrowser;
    case 21:
        return O::openActiveBrowserURLInRavik;
    case 50:
        return O::Preferences;
    case 51:
        return O::aboutRavik;
    case 55:
        return O::manualUpdate;
    case 60:
        return kImportFilesCommand;
    default:
        return {};
    }
}

QString RKStatusItem::commandForRecordTag(qint64 tag)
{
    switch (tag) {
    case 6:
        return O::stopRecording;
    case 1:
    case 2:
        return O::pauseOrResumeRecording;
    default:
        return {};
    }
}

QString RKStatusItem::commandForDeviceRecordTag(qint64 tag)
{
    switch (tag) {
    case 1:
        return O::saveExternalDeviceRecording;
    case 2:
        return O::canceExternalDeviceRecording;
    default:
        return {};
    }
}

// The index counts model items, not menu actions, as the separator has no model item. With ten
// items, index 9 is the last one and gives the quit command in the status menu. An index out of
// range gives an empty command.
QString RKStatusItem::commandFor(MenuKind kind, qsizetype index) const
{
    const RKLinkMenu &model = mDelegate.menuModel(kind);
    if (index < 0 || index >= model.items.size())
        return {};
    const qint64 tag = model.items.at(index).tag;
    switch (kind) {
    case MenuKind::Record:
        return commandForRecordTag(tag);
    case MenuKind::DeviceRecord:
        return commandForDeviceRecordTag(tag);
    case MenuKind::Status:
        break;
    }
    return commandForStatusTag(tag, index == model.items.size() - 1);
}

// Has two paths: with unchanged tags the existing actions are updated where they are, otherwise
// the menu is emptied and built anew. The model drawn last is kept to tell the two apart.
void RKStatusItem::fill(MenuKind kind)
{
    QMenu &shown = *menu(kind);
    DrawnMenu &drawn = mDrawn[indexOf(kind)];
    const RKLinkMenu &model = mDelegate.menuModel(kind);
    const bool isStatusMenu = kind == MenuKind::Status;
    if (drawn.filled && sameItems(drawn.model, model)) {
        QList<QAction *> actions;
        // Leaving out the separator lines the actions up with the model, so that actions[i]
        // belongs to items[i].
        for (QAction *action : shown.actions())
            if (!action->isSeparator())
                actions.append(action);
        for (qsizetype i = 0; i < model.items.size() && i < actions.size(); ++i) {
            const RKLinkMenuItem &item = model.items.at(i);
            actions.at(i)->setText(shownTitle(item));
            actions.at(i)->setVisible(!item.hidden);
            actions.at(i)->setShortcut(RKKeyNames::keySequenceForMenuItem(item));
        }
        shown.setTitle(model.title);
        drawn.model = model;
        return;
    }
    // Clearing deletes the actions the menu owns, and their connections go with them, so no old
    // handler fires after a rebuild.
    shown.clear();
    shown.setTitle(model.title);
    for (qsizetype i = 0; i < model.items.size(); ++i) {
        const RKLinkMenuItem &item = model.items.at(i);
        // Sets the quit item apart. A status menu with a single item gets the separator at its
        // top.
        if (isStatusMenu && i == model.items.size() - 1)
            shown.addSeparator();
        QAction *action = shown.addAction(shownTitle(item));
        action->setData(item.tag);
        action->setVisible(!item.hidden);
        action->setShortcut(RKKeyNames::keySequenceForMenuItem(item));
        const QString command = commandFor(kind, i);
        action->setEnabled(!command.isEmpty());
        // The command and index are fixed when the action is made. That holds because a change of
        // tags or of the item count rebuilds the menu.
        if (!command.isEmpty())
            connect(action, &QAction::triggered, this, [this, kind, i, command] {
                // Read and reset in one step, so that a later choice by keyboard does not inherit
                // this click's Option key.
                const bool optionClick = std::exchange(mOptionClick, false);
                const RKLinkMenu &current = mDelegate.menuModel(kind);
                // The delegate's model may have become shorter since the menu was filled.
                if (i >= current.items.size())
                    return;
                // A copy, so that the pointer handed over stays valid even if the command changes
                // the delegate's menu model.
                const RKLinkMenuItem chosen = current.items.at(i);
                mDelegate.menuCommand(command, &chosen, optionClick);
            });
    }
    drawn.model = model;
    drawn.filled = true;
}

void RKStatusItem::menuOpens(MenuKind kind)
{
    // The callout has done its work: it goes at once, not over a fade, since a menu capture chosen from
    // this menu would take it for an open menu.
    if (mSpotlight)
        mSpotlight->close();
    // The delegate is told first and the model read afterwards, so that the validation below sees
    // whatever these calls changed.
    mDelegate.menuNeedsUpdate(kind);
    mDelegate.menuWillOpen(kind);
    // Items are validated as the menu opens: by the main application while linked.
    QMenu &shown = *menu(kind);
    const RKLinkMenu &model = mDelegate.menuModel(kind);
    // Advances only past real items, which keeps it equal to the model index when a separator
    // stands in between.
    qsizetype i = 0;
    for (QAction *action : shown.actions()) {
        if (action->isSeparator())
            continue;
        if (const QString command = commandFor(kind, i); i < model.items.size())
            action->setEnabled(!command.isEmpty() && mDelegate.validateMenuItem(model.items.at(i), command));
        ++i;
    }
}

// Redraws only when the name, the template flag or the palette differs from the last drawing. The
// palette counts because template and highlight colours come from it.
void RKStatusItem::refreshPicture()
{
    const QString name = mDelegate.shownStatusImage();
    const bool isTemplate = mDelegate.shownStatusImageIsTemplate();
    const QPalette palette = QGuiApplication::palette();
    const qint64 paletteKey = palette.cacheKey();
    if (!mPicture.isNull() && name == mPictureName && isTemplate == mPictureTemplate &&
        paletteKey == mPaletteKey)
        return;
    mPictureName = name;
    mPictureTemplate = isTemplate;
    mPaletteKey = paletteKey;
    mPicture = statusPicture(name, isTemplate, palette);
    // On the first refresh there is no tray item yet; refresh() then creates it with this picture.
    if (mTray)
        mTray->setIcon(QIcon(mPicture));
}

// Suffixes are taken off from the outside in: "statusBar_recording_glow_blue_BG" becomes
// "statusBar_recording_glow" on a highlight, while "statusBar_recording_glow_darkmode" becomes the
// same base with the pale glow.
QPixmap RKStatusItem::statusPicture(const QString &name, bool isTemplate, const QPalette &palette)
{
    const QLatin1String highlightSuffix("_blue_BG");
    const bool onHighlight = name.endsWith(highlightSuffix);
    QString base = onHighlight ? name.chopped(highlightSuffix.size()) : name;
    const bool darkGlow = base.endsWith(QLatin1String("_darkmode"));
    if (darkGlow)
        base.chop(int(qstrlen("_darkmode")));
    QPixmap shape = glyph(base, darkGlow);
    if (isTemplate) {
        QPainter tint(&shape);
        // SourceIn replaces the colour but keeps the shape's transparency, so holes stay open and
        // a half-transparent glow stays half transparent.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(),
                      palette.color(onHighlight ? QPalette::HighlightedText : QPalette::WindowText));
    }
    if (!onHighlight)
        return shape;
    // The highlight is painted first and the shape over it, so the highlight shows through the
    // holes.
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isTemplate ? palette.color(QPalette::Highlight) : QColor(0, 99, 225));
    painter.drawRoundedRect(QRectF(picture.rect()), 4, 4);
    painter.drawPixmap(0, 0, shape);
    return picture;
}

bool RKStatusItem::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application is also handed events meant for other objects; only those sent
    // to the application itself belong in this branch.
    if (watched == QCoreApplication::instance()) {
        if (event->type() == QEvent::ApplicationPaletteChange)
            mDelegate.updateStatusBarImage(mDelegate.statusImageType());
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other modifier bits, such as the keypad's, are masked out. Alt alone then matches, while
        // Alt with Shift does not.
        const Qt::KeyboardModifiers held = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                 Qt::AltModifier | Qt::MetaModifier);
        // The filter runs before the menu handles the release, so the flag is set by the time the
        // action triggers.
        mOptionClick = mouse->button() == Qt::LeftButton && held == Qt::AltModifier;
    } else if (event->type() == QEvent::KeyPress) {
        // An item chosen by key is no Option click, even if an earlier release left the flag set.
        mOptionClick = false;
    }
    return false;
}

// The order matters: the picture is drawn before the tray item, which takes it as its icon, and
// the context menu is set last, once the tray item exists. Safe to repeat, since each step
// compares with what is already there or updates it in place.
void RKStatusItem::refresh()
{
    for (MenuKind kind : {MenuKind::Status, MenuKind::Record, MenuKind::DeviceRecord})
        fill(kind);
    refreshPicture();
    const bool wanted = mDelegate.isStatusItemShown();
    // Made even while no tray is there: Qt docks the icon once a tray appears (a panel started after
    // the helper, or restarted).
    if (wanted && !mTray) {
        mTray = new QSystemTrayIcon(QIcon(mPicture), this);
        mTray->setToolTip(QStringLiteral("Ravik"));
        mTray->show();
    } else if (!wanted && mTray) {
        mTray->hide();
        delete mTray;
        mTray = nullptr;
    }
    if (mTray && mTray->contextMenu() != shownMenu())
        mTray->setContextMenu(shownMenu());
}

void RKStatusItem::showSpotlight()
{
    // The callout points at the item: without a tray that shows it there is nothing to point at, and a
    // balloon in a corner of the screen would point at empty space.
    const QRect tray = mTray && QSystemTrayIcon::isSystemTrayAvailable() ? mTray->geometry() : QRect();
    // Also covers a tray that does not report where the icon is, for which geometry() is empty.
    if (tray.isEmpty())
        return;
    mSpotlight = std::make_unique<StatusSpotlightController>();
    // The icon's centre may lie on no known screen; the primary screen stands in then, and the
    // icon's own rectangle if there is none at all.
    const QScreen *screen = QGuiApplication::screenAt(tray.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    mSpotlight->showSpotlightPointingAt(tray, screen ? screen->geometry() : tray);
}

QRect RKStatusItem::geometry() const
{
    return mTray ? mTray->geometry() : QRect();
}

// True once the tray object exists, even while the desktop has no tray to display it.
bool RKStatusItem::isShown() const
{
    return mTray != nullptr;
}
