/*
 * Turns starting the helper at login on or off by reading and writing desktop entries in the
 * autostart folders. Every query goes through loginItems(), which reads the folders afresh at each
 * call, so the files themselves are the only state. setLaunchAtLogin() looks the program up by its
 * path and then either writes one entry in the user's folder or passes the found item to
 * removeItem(). Writing quotes the path for the Exec line and reading undoes it; the two must stay
 * inverse, or an entry written here is not found again.
 */
#include "Preferences/THLaunchAtLoginController.h"

#include "Capture/RKCaptureAndRecordProcessHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcLoginItems, "ravik.preferences.login")

namespace {

// valid says only that the file could be opened: an empty file gives a valid entry with no name
// and no program. hidden covers both ways of switching an entry off.
struct Entry {
    QString name;
    QString exec;
    bool hidden = false;
    bool valid = false;
};

// The [Desktop Entry] group's keys that decide whether an entry starts anything.
Entry readEntry(const QString &path)
{
    Entry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as the desktop actions, may have a Name and an Exec of their own;
            // leaving the group here keeps those from overwriting the entry's.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first equals sign splits the line, so an Exec value such as "env A=1 prog"
        // stays whole. Keys must match exactly, which leaves translated names like Name[de] out.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
                 (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            entry.hidden = true;
    }
    entry.valid = true;
    return entry;
}

// QSaveFile puts the text in place only at commit(), so a write that fails half way leaves the
// former entry as it was.
bool writeEntry(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        qCWarning(lcLoginItems) << "cannot write the login item" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString THLaunchAtLoginController::userAutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, as the XDG base directory rules ask.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QStringList THLaunchAtLoginController::systemAutostartFolders()
{
    QStringList folders;
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // The order of the variable is kept, since loginItems() lets the earlier folder win. The
    // default stands in only for an unset or empty variable, not for one whose paths are all
    // relative.
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders.append(dir + QStringLiteral("/autostart"));
    }
    return folders;
}

// Takes the first word of the line and drops its arguments: "/opt/My App/run" --quiet, with the
// quotes as shown, gives /opt/My App/run.
QString THLaunchAtLoginController::programOfExec(const QString &exec)
{
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // A backslash escapes only inside quotes; outside them it is kept as an ordinary
        // character.
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            program += exec.at(++i);
        } else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            program += exec.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c.isSpace()) {
            // Spaces before the program are skipped; the first unquoted one after it ends the
            // word.
            if (!program.isEmpty())
                break;
        } else {
            program += c;
        }
    }
    return program;
}

QString THLaunchAtLoginController::quotedForExec(const QString &program)
{
    QString escaped;
    // Going character by character keeps the added backslashes from being escaped again. The path
    // /opt/a$b becomes "/opt/a\$b", quotes included.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // A field code character must not reach the launcher as one.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QList<THLaunchAtLoginController::Item> THLaunchAtLoginController::loginItems() const
{
    QList<Item> items;
    QStringList seen;
    // The user's folder must come first, because the first file of a name decides.
    const QStringList folders = QStringList{userAutostartFolder()} + systemAutostartFolders();
    for (const QString &folder : folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // The first folder that has the file name decides, a hidden entry included.
            if (seen.contains(file))
                continue;
            // Noted before the entry is read, so a file that is hidden or cannot be opened still
            // masks one of the same name in a later folder.
            seen.append(file);
            const Entry entry = readEntry(QDir(folder).filePath(file));
            if (!entry.valid || entry.hidden)
                continue;
            items.append({QDir(folder).filePath(file), entry.name, programOfExec(entry.exec)});
        }
    }
    return items;
}

// Matches by display name alone, so an entry that starts a helper at some other path counts too.
bool THLaunchAtLoginController::isAppItemFromLoginExist() const
{
    for (const Item &item : loginItems())
        if (item.name == kHelperDisplayName)
            return true;
    return false;
}

std::optional<THLaunchAtLoginController::Item>
THLaunchAtLoginController::findItemWithURL(const QString &program) const
{
    if (program.isEmpty())
        return std::nullopt;
    // Both sides are made absolute against the current directory; symbolic links are not resolved
    // and the file need not exist.
    const QString wanted = QFileInfo(program).absoluteFilePath();
    for (const Item &item : loginItems()) {
        if (!item.program.isEmpty() && QFileInfo(item.program).absoluteFilePath() == wanted)
            return item;
    }
    return std::nullopt;
}

void THLaunchAtLoginController::removeItem(const Item &item)
{
    const QString fileName = QFileInfo(item.file).fileName();
    const QString userFile = QDir(userAutostartFolder()).filePath(fileName);
    bool systemEntry = false;
    // Every system folder is checked, because deleting only the user's file would bring a system
    // entry of that name back into force.
    for (const QString &folder : systemAutostartFolders())
        systemEntry = systemEntry || QFileInfo::exists(QDir(folder).filePath(fileName));
    if (systemEntry) {
        // A system entry is switched off for this user only, by an entry of the same name that hides it.
        writeEntry(
            userFile,
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nHidden=true\n").arg(item.name));
    } else if (QFile::exists(userFile) && !QFile::remove(userFile)) {
        qCWarning(lcLoginItems) << "cannot remove the login item" << userFile;
    }
}

void THLaunchAtLoginController::removeAllAppItemsFromLogin()
{
    // The list is complete before the first removal, so changing the folders inside the loop does
    // not disturb it.
    for (const Item &item : loginItems())
        if (item.name == kHelperDisplayName)
            removeItem(item);
}

void THLaunchAtLoginController::setLaunchAtLogin(bool launch, const QString &program)
{
    const std::optional<Item> existing = findItemWithURL(program);
    if (launch && !existing) {
        // Entries of the helper's name that point to another path go first, as after a move of the
        // program. Done after the write, this would remove the new entry as well, since it has the
        // same name.
        removeAllAppItemsFromLogin();
        writeEntry(QDir(userAutostartFolder()).filePath(kHelperEntryName),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                  "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n")
                       .arg(kHelperDisplayName, quotedForExec(QFileInfo(program).absoluteFilePath())));
    } else if (!launch && existing) {
        // The item was found by its program, so it is removed whatever its display name or file
        // name is.
        removeItem(*existing);
    }
}

void THLaunchAtLoginController::setLaunchAtLogin(bool launch)
{
    setLaunchAtLogin(launch, appURL());
}

QString THLaunchAtLoginController::appURL()
{
    return RKCaptureAndRecordProcessHandler::ravikHelperPath();
}
