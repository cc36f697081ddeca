// The helper's login item as XDG autostart entries, in folders of the test's own.
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKLoginItemClient.h"
#include "Preferences/THLaunchAtLoginController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both XDG folders and the helper's path are moved into a temporary folder, so the login items of
// whoever runs the tests stay as they are. Tests put entries there with writeEntry, call the code,
// and read the result back with names.
class LoginItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Kept in the same order as the names in TearDown; the index alone ties a value to its
        // variable.
        saved[0] = qgetenv("XDG_CONFIG_HOME");
        saved[1] = qgetenv("XDG_CONFIG_DIRS");
        saved[2] = qgetenv("RAVIK_HELPER_PATH");
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/user")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (folder.path() + QStringLiteral("/system")).toUtf8());
        // The blank in the folder's name makes each entry for this path depend on the quoting of
        // its Exec line.
        helper = folder.path() + QStringLiteral("/my programs/RavikHelper");
        qputenv("RAVIK_HELPER_PATH", helper.toUtf8());
    }
    void TearDown() override
    {
        const char *names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "RAVIK_HELPER_PATH"};
        for (int i = 0; i < 3; ++i) {
            // An unset variable and an empty one look alike here, so both end up unset.
            if (saved[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved[i]);
        }
    }
    void writeEntry(const QString &where, const QString &file, const QString &text)
    {
        QDir().mkpath(folder.path() + QLatin1Char('/') + where + QStringLiteral("/autostart"));
        QFile out(folder.path() + QLatin1Char('/') + where + QStringLiteral("/autostart/") + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    QStringList names() const
    {
        QStringList found;
        // Name and program in one text, such as Other=/usr/bin/other; arguments of the Exec line
        // are not part of the program.
        for (const auto &item : THLaunchAtLoginController().loginItems())
            found.append(item.name + QLatin1Char('=') + item.program);
        return found;
    }

    QTemporaryDir folder;
    QByteArray saved[3];
    QString helper;
};

} // namespace

TEST_F(LoginItems, TurningOnWritesTheUsersEntryAndReplacesAStaleCopyElsewhere)
{
    // The helper's name with another path: this is the stale copy that must go, while Other has to
    // stay.
    writeEntry(
        QStringLiteral("user"), QStringLiteral("old-copy.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=RavikHelper\nExec=/opt/old/RavikHelper\n"));
    writeEntry(QStringLiteral("user"), QStringLiteral("other.desktop"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other --flag\n"));
    addToLoginItems();
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/user/autostart/old-copy.desktop")));
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("Other=/usr/bin/other"), QStringLiteral("RavikHelper=") + helper}));
    // The path with its blank comes back whole from the entry.
    EXPECT_TRUE(THLaunchAtLoginController().findItemWithURL(helper).has_value());
}

TEST_F(LoginItems, TurningOffRemovesOnlyTheItemOfThisPathAndTheNextStartSeesTheOther)
{
    addToLoginItems();
    writeEntry(QStringLiteral("user"), QStringLiteral("elsewhere.desktop"),
               QStringLiteral("[Desktop Entry]\nName=RavikHelper\nExec=\"/opt/else/RavikHelper\"\n"));
    // Both entries are called RavikHelper; the program's path decides, so the one under /opt/else
    // stays.
    removeFromLoginItems();
    EXPECT_EQ(names(), QStringList{QStringLiteral("RavikHelper=/opt/else/RavikHelper")});
    platform::UserDefaults defaults(QStringLiteral("com.brightfold.Ravik.login1"));
    // The test stores no setting in this domain; it becomes 1 because an item of the helper's name
    // is found, though its path differs.
    RKLoginItemClient::synchronizeLoginItemState(defaults);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("LaunchRavikHelperAtLogin")), 1);
}

TEST_F(LoginItems, ASystemEntryIsSwitchedOffForTheUserAndTheSettingFollows)
{
    // An entry installed for every user starts nothing once the user's own entry hides it.
    writeEntry(QStringLiteral("system"), THLaunchAtLoginController::kHelperEntryName,
               QStringLiteral("[Desktop Entry]\nName=RavikHelper\nExec=") +
                   THLaunchAtLoginController::quotedForExec(helper) + QStringLiteral("\n"));
    // The user's folder has no entry yet, so the item can come from the system folder alone.
    EXPECT_TRUE(THLaunchAtLoginController().isAppItemFromLoginExist());
    removeFromLoginItems();
    // In XDG autostart a user's file takes precedence over a system file of the same name, so
    // switching off means writing a file, not deleting one.
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/user/autostart/") +
                              THLaunchAtLoginController::kHelperEntryName));
    EXPECT_FALSE(THLaunchAtLoginController().isAppItemFromLoginExist());
    platform::UserDefaults defaults(QStringLiteral("com.brightfold.Ravik.login2"));
    defaults.setObject(1, QStringLiteral("LaunchRavikHelperAtLogin"));
    // With false the setting follows the item: it was 1, no item counts any more, so it becomes 0.
    RKLoginItemClient::synchronizeHelperLaunchState(defaults, false);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("LaunchRavikHelperAtLogin")), 0);
    // On again, the user's entry starts it.
    addToLoginItems();
    EXPECT_TRUE(THLaunchAtLoginController().isAppItemFromLoginExist());
}

TEST_F(LoginItems, AFirstLaunchMakesTheItemAsTheSettingSays)
{
    addToLoginItems();
    for (const int setting : {0, 1}) {
        platform::UserDefaults defaults(QStringLiteral("com.brightfold.Ravik.login3.%1").arg(setting));
        defaults.setObject(setting, QStringLiteral("LaunchRavikHelperAtLogin"));
        // With true the setting leads instead: 0 takes away the item added above, 1 makes it
        // again, and the setting itself keeps its value.
        RKLoginItemClient::synchronizeHelperLaunchState(defaults, true);
        EXPECT_EQ(THLaunchAtLoginController().isAppItemFromLoginExist(), setting == 1);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("LaunchRavikHelperAtLogin")), setting);
    }
}

TEST_F(LoginItems, ExecLinesKeepProgramsWithBlanksQuotesAndDollars)
{
    // An unquoted program ends at the first blank after it, and blanks in front are skipped.
    // Within quotes blanks belong to the path, and a quote escaped by a backslash comes back as a
    // plain one.
    const struct {
        const char *exec;
        const char *program;
    } cases[] = {
        {"/usr/bin/prog --arg", "/usr/bin/prog"},
        {"\"/a b/prog\" %u", "/a b/prog"},
        {"\"/a\\\"q/prog\"", "/a\"q/prog"},
        {"  /lead/prog", "/lead/prog"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(THLaunchAtLoginController::programOfExec(QString::fromUtf8(c.exec)),
                  QString::fromUtf8(c.program))
            << c.exec;
    // Quoting and reading back must cancel out for blanks, dollars, backticks, quotes and
    // backslashes.
    for (const char *path : {"/a b/c", "/x$y/`z`", "/q\"uote\\s"})
        EXPECT_EQ(THLaunchAtLoginController::programOfExec(
                      THLaunchAtLoginController::quotedForExec(QString::fromUtf8(path))),
                  QString::fromUtf8(path));
}
