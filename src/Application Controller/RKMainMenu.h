#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAction;
class QMenu;
#include <QMenuBar>

// The main window's menus. Every item carries its command name (the object name, "undo:") and its tag
// (the action's data), runs its command only when it passes validation, and is validated again when it
// fires: Qt does not ask before a shortcut fires, so a disabled look alone would not stop it.
class RKMainMenu : public QObject {
    Q_OBJECT

public:
    enum class Menu { Ravik, File, Edit, View, Capture, Share, Window, Help };

    using Perform = std::function<void(QAction *item)>;
    using Check = std::function<bool(const QAction *item)>;

    explicit RKMainMenu(QObject *parent = nullptr);
    ~RKMainMenu() override;

    // The menu bar definition: installing it puts its menus into a window's own bar.
    QMenuBar *menuBar() const { return mMenuBar; }
    QMenu *menu(Menu which) const;
    // A submenu of a menu, validated with it.
    QMenu *addSubmenu(QMenu *parent, const QString &title);

    // An item at the end of the menu. Without a check the item passes whenever the validators do.
    QAction *addItem(QMenu *menu, const QString &command, const QString &title, Perform perform,
                     Check check = {}, int tag = 0, const QKeySequence &keys = {});
    QAction *addItem(Menu menu, const QString &command, const QString &title, Perform perform,
                     Check check = {}, int tag = 0, const QKeySequence &keys = {});
    void addSeparator(Menu menu);

    // The first item of the command (with the tag, when one is given); null when there is none.
    QAction *item(const QString &command) const;
    QAction *item(const QString &command, int tag) const;
    QList<QAction *> items() const;

    // Rules that hold for every item (the application switched off, a modal window up); all must pass.
    void addValidator(Check validator) { mValidators.push_back(std::move(validator)); }
    bool validate(const QAction *item) const;
    // Enables each item of the menu (and its submenus) by validation.
    void validateMenu(QMenu *menu) const;
    // Runs the item's command when it passes validation; answers whether it ran.
    bool perform(QAction *item) const;

    // A new title or keys for an item; the keys shown are this desktop's names.
    static void setTitle(QAction *item, const QString &title);
    static void setKeys(QAction *item, const QKeySequence &keys);
    static QString command(const QAction *item);
    static int tag(const QAction *item);
    static void setTag(QAction *item, int tag);
    // The text shown for keys: Ctrl, Alt, Shift and Super, joined with "+".
    static QString shownKeys(const QKeySequence &keys);

private:
    void watch(QMenu *menu);

    QPointer<QMenuBar> mMenuBar;
    std::map<Menu, QMenu *> mMenus;
    std::map<const QAction *, std::pair<Perform, Check>> mCommands;
    std::vector<Check> mValidators;
};
