/*
 * Builds the menu bar and keeps, for each item added through addItem, the command to run and the
 * check that allows it, keyed by the action. A click or a shortcut reaches perform, which
 * validates again before running the command; opening a menu uses the same validation to set how
 * its items look. The command name, tag and plain title live on the action itself, so the static
 * helpers need no menu object. An entry leaves the table when its action is destroyed.
 */
#include "Application Controller/RKMainMenu.h"

#include "Preferences/RKKeyNames.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Holds the title without keys. The action's text may also carry the shown keys after a tab, so it
// cannot serve as the source when either part changes.
const char *const kTitleProperty = "rkTitle";

} // namespace

// The bar is made without a parent, so the destructor has to delete it.
RKMainMenu::RKMainMenu(QObject *parent) : QObject(parent), mMenuBar(new QMenuBar)
{
    const struct {
        Menu menu;
        const char *title;
    } menus[] = {{Menu::Ravik, "&Ravik"},   {Menu::File, "&File"},       {Menu::Edit, "&Edit"},
                 {Menu::View, "&View"},     {Menu::Capture, "&Capture"}, {Menu::Share, "&Share"},
                 {Menu::Window, "&Window"}, {Menu::Help, "&Help"}};
    for (const auto &entry : menus) {
        QMenu *menu = mMenuBar->addMenu(QString::fromUtf8(entry.title));
        // The object name is the title without its mnemonic mark: "&File" becomes "File".
        menu->setObjectName(QString::fromUtf8(entry.title).remove(QLatin1Char('&')));
        watch(menu);
        mMenus[entry.menu] = menu;
    }
}

RKMainMenu::~RKMainMenu()
{
    // Deleting the bar takes its menus and their actions along, and each action's destroyed signal
    // erases its entry from mCommands. That has to happen here in the body, while the map still
    // exists. If the bar is already gone, the QPointer is null and the delete does nothing.
    delete mMenuBar;
}

QMenu *RKMainMenu::menu(Menu which) const
{
    // at() throws for a missing key, so a new Menu value also needs a row in the constructor's
    // table.
    return mMenus.at(which);
}

QMenu *RKMainMenu::addSubmenu(QMenu *parent, const QString &title)
{
    QMenu *submenu = parent->addMenu(title);
    submenu->setObjectName(title);
    watch(submenu);
    return submenu;
}

void RKMainMenu::watch(QMenu *menu)
{
    // Shown enabled only by validation; once closed every item takes its keys again, and its command
    // validates when it fires.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                action->setEnabled(true);
    });
}

QAction *RKMainMenu::addItem(QMenu *menu, const QString &command, const QString &title, Perform run,
                             Check check, int tag, const QKeySequence &keys)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(command);
    action->setData(tag);
    // Has to come before setKeys, which builds the visible text from this property.
    action->setProperty(kTitleProperty, title);
    setKeys(action, keys);
    mCommands[action] = {std::move(run), std::move(check)};
    connect(action, &QAction::triggered, this, [this, action] { perform(action); });
    // Without this the map would keep a dangling key, which item() and items() would dereference.
    connect(action, &QObject::destroyed, this, [this, action] { mCommands.erase(action); });
    return action;
}

QAction *RKMainMenu::addItem(Menu menu, const QString &command, const QString &title, Perform perform,
                             Check check, int tag, const QKeySequence &keys)
{
    return addItem(this->menu(menu), command, title, std::move(perform), std::move(check), tag, keys);
}

void RKMainMenu::addSeparator(Menu menu)
{
    this->menu(menu)->addSeparator();
}

QAction *RKMainMenu::item(const QString &command) const
{
    for (const auto &[action, entry] : mCommands)
        if (action->objectName() == command)
            return const_cast<QAction *>(action);
    return nullptr;
}

QAction *RKMainMenu::item(const QString &command, int tag) const
{
    // Several items may share a command and differ by tag, as the palette tabs do with
    // "selectedTool:" and tags 0, 1 and 2.
    for (const auto &[action, entry] : mCommands)
        if (action->objectName() == command && RKMainMenu::tag(action) == tag)
            return const_cast<QAction *>(action);
    return nullptr;
}

QList<QAction *> RKMainMenu::items() const
{
    QList<QAction *> all;
    // The map is sorted by action address, so the list does not follow the order in the menus.
    for (const auto &[action, entry] : mCommands)
        all.append(const_cast<QAction *>(action));
    return all;
}

bool RKMainMenu::validate(const QAction *item) const
{
    // The shared rules come first, so an item's own check runs only when they have all passed.
    for (const Check &validator : mValidators)
        if (!validator(item))
            return false;
    const auto found = mCommands.find(item);
    // An action without an entry, or one added without a check, passes once the shared rules do.
    return found == mCommands.end() || !found->second.second || found->second.second(item);
}

void RKMainMenu::validateMenu(QMenu *menu) const
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The action that opens a submenu keeps its own state; only the items inside are
        // validated.
        if (action->menu()) {
            validateMenu(action->menu());
            continue;
        }
        action->setEnabled(validate(action));
    }
}

bool RKMainMenu::perform(QAction *item) const
{
    const auto found = mCommands.find(item);
    if (found == mCommands.end() || !validate(item))
        return false;
    if (found->second.first)
        found->second.first(item);
    // An item added with an empty command still answers true: the result says that validation let
    // it through.
    return true;
}

void RKMainMenu::setTitle(QAction *item, const QString &title)
{
    item->setProperty(kTitleProperty, title);
    // The shortcut stays the same; the call rebuilds the text from the new title.
    setKeys(item, item->shortcut());
}

// Expects an item that has its title property, as addItem gives it; otherwise the title part comes
// out empty. setShortcut replaces the whole list, so extra shortcuts, such as the second one for
// "zoomIn:", have to be set after this call and again after setTitle.
void RKMainMenu::setKeys(QAction *item, const QKeySequence &keys)
{
    // The shown keys go after a tab, where a menu puts them; an item without keys has neither.
    item->setShortcut(keys);
    const QString title = item->property(kTitleProperty).toString();
    item->setText(keys.isEmpty() ? title : title + QLatin1Char('\t') + shownKeys(keys));
}

QString RKMainMenu::command(const QAction *item)
{
    return item ? item->objectName() : QString();
}

int RKMainMenu::tag(const QAction *item)
{
    // Null answers 0, the same as an item added with the default tag.
    return item ? item->data().toInt() : 0;
}

void RKMainMenu::setTag(QAction *item, int tag)
{
    item->setData(tag);
}

// Shows the first combination of a sequence only. Ctrl+Shift+S sets the control and shift masks,
// which are named "Ctrl+Shift", and the key adds "+S".
QString RKMainMenu::shownKeys(const QKeySequence &keys)
{
    if (keys.isEmpty())
        return {};
    // The modifiers in this desktop's order and words, as the tray menu and the preferences show them
    // (Qt's own text puts Meta first); the key itself in Qt's words.
    const QKeyCombination combination = keys[0];
    // Modifiers other than the four tested below, such as the keypad flag, are left out of the
    // text.
    const Qt::KeyboardModifiers held = combination.keyboardModifiers();
    qint64 modifiers = 0;
    if (held & Qt::ControlModifier)
        modifiers |= RKKeyNames::kControlKeyMask;
    if (held & Qt::AltModifier)
        modifiers |= RKKeyNames::kOptionKeyMask;
    if (held & Qt::ShiftModifier)
        modifiers |= RKKeyNames::kShiftKeyMask;
    if (held & Qt::MetaModifier)
        modifiers |= RKKeyNames::kCommandKeyMask;
    const QString named = RKKeyNames::shownShortcut(RKKeyNames::stringForModifiers(modifiers),
                                                    RKKeyNames::KeyPlace::GlobalHotKey);
    const QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    // Without modifier names the key stands alone, so F5 gets no leading "+".
    return named.isEmpty() ? key : named + u'+' + key;
}
