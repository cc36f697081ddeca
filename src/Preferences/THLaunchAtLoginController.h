#pragma once

#include <QList>
#include <QString>

#include <optional>

// The session's login items: the desktop entries of the XDG autostart folders, the user's folder
// ($XDG_CONFIG_HOME/autostart) over the system's ($XDG_CONFIG_DIRS, each /autostart). An entry of the
// user's folder replaces a system entry of the same file name; Hidden=true there switches it off. An
// item's display name is its Name=, its location the program of its Exec=.
class THLaunchAtLoginController {
public:
    struct Item {
        QString file;
        QString name;
        QString program;
    };

    // The file of the helper's own entry in the user's folder.
    inline static const QString kHelperEntryName = QStringLiteral("ravik-helper.desktop");
    inline static const QString kHelperDisplayName = QStringLiteral("RavikHelper");

    static QString userAutostartFolder();
    static QStringList systemAutostartFolders();

    // The items in force: shown, not hidden, not switched off for GNOME.
    QList<Item> loginItems() const;
    bool isAppItemFromLoginExist() const;
    void removeAllAppItemsFromLogin();
    std::optional<Item> findItemWithURL(const QString &program) const;
    void setLaunchAtLogin(bool launch, const QString &program);
    void setLaunchAtLogin(bool launch);
    // The helper program this application starts.
    static QString appURL();

    // An Exec= line's program (quotes and escapes as the desktop entry format writes them), and a program
    // path quoted for one.
    static QString programOfExec(const QString &exec);
    static QString quotedForExec(const QString &program);

private:
    void removeItem(const Item &item);
};
