#pragma once

// The source list in the palette and the grid in the tray as a person sees them, and the library's database
// read back while the program runs.
#include "Application Controller/RKApplicationToolBarController.h"
#include "Application Controller/RavikLibraryFixture.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKPackageController.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <functional>
#include <utility>

namespace ravikprogram {

// The source list in the palette's organizer tab: its outline has a background of its own grey.
class RavikSourceList : public RavikLibraryBrowser {
protected:
    static constexpr QRgb kOutlineGrey = 0xaeaeae;

    // The points of the toolbar (the window's top band) in the blue of the publish item's arrow: there
    // while the item is enabled, greyed with it otherwise.
    QRect publishArrow() const
    {
        const QImage screen = screenImage();
        const QRect window = windowRect();
        QRect arrow;
        for (int y = window.top(); y < window.top() + 90 && y < screen.height(); ++y)
            for (int x = window.left(); x <= window.right() && x < screen.width(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) ==
                    (RKApplicationToolBarController::kPublishArrowBlue & 0xffffff))
                    arrow |= QRect(x, y, 1, 1);
        return arrow;
    }

    // The palette column at the window's right, inside its margins, from under the toolbar: the ground the
    // column stands on shows at the window's right edge from there down to the bottom.
    QRect paletteColumn() const
    {
        const QRect window = windowRect();
        const QImage screen = screenImage();
        if (screen.isNull() || window.isEmpty())
            return {};
        const int x = window.right() - 1;
        const QRgb ground = screen.pixel(x, window.bottom() - 10);
        int top = window.top();
        while (top < window.bottom() && screen.pixel(x, top) != ground)
            ++top;
        return QRect(window.right() - kPaletteWidth + 10, top, kPaletteWidth - 20, window.bottom() - top);
    }

    // The palette's tabs along the column's top: the chosen one is drawn lighter than the others, whether
    // the window is active or not. Sampled near a tab's bottom left, away from its title.
    QPoint tabPoint(int tab) const
    {
        const QRect column = paletteColumn();
        return QPoint(column.left() + 4 + tab * (column.width() + 4) / 3, column.top() + 2 + 8 + 22);
    }
    bool organizerTabChosen() const
    {
        const QImage screen = screenImage();
        const QPoint organizer = tabPoint(0), tools = tabPoint(1);
        if (screen.isNull() || !screen.rect().contains(organizer) || !screen.rect().contains(tools))
            return false;
        return qGray(screen.pixel(organizer)) > qGray(screen.pixel(tools)) + 10;
    }

    // Where the outline's grey lies on the screen, and the lowest point of it that is not grey (the last
    // row's text). Only lines mostly of that grey count: smoothed text elsewhere has a few such points.
    // The palette shows its tools at the start: the first time, its organizer tab is chosen, as a person
    // would, and the outline counts once the page shows it at the same place twice.
    std::pair<QRect, int> outline() const
    {
        if (!mOrganizerChosen) {
            std::pair<QRect, int> shown, before;
            const auto settled = [&] {
                before = shown;
                shown = outlineShown();
                return organizerTabChosen() && !shown.first.isEmpty() && shown == before;
            };
            // Clicked once the window takes input, unless chosen already.
            if (!organizerTabChosen() && waitForMainWindowReady())
                clickAt(tabPoint(0) - QPoint(0, 10));
            mOrganizerChosen = testsupport::spinUntil(settled, 20000);
        }
        return outlineShown();
    }
    mutable bool mOrganizerChosen = false;

    // The outline's grey from under the tabs down to the light bar of its buttons: the column's own ground
    // around the page is of the same grey, so the scan ends at that bar.
    std::pair<QRect, int> outlineShown() const
    {
        const QRect column = paletteColumn();
        const QImage screen = screenImage();
        if (screen.isNull() || column.isEmpty())
            return {};
        const int width = column.width();
        QRect grey;
        for (int y = column.top() + 40; y <= column.bottom(); ++y) {
            QRect line;
            int points = 0, light = 0;
            for (int x = column.left(); x <= column.right(); ++x) {
                const QRgb pixel = screen.pixel(x, y) & 0xffffff;
                if (pixel == kOutlineGrey) {
                    line |= QRect(x, y, 1, 1);
                    ++points;
                } else if (qGray(pixel) > 0xb4) {
                    ++light;
                }
            }
            if (light > width / 2 && !grey.isEmpty())
                break;
            if (points > width / 2)
                grey |= line;
        }
        int lastText = -1;
        for (int y = grey.top(); y <= grey.bottom(); ++y)
            for (int x = grey.left() + 4; x < grey.right() - 20; ++x)
                if ((screen.pixel(x, y) & 0xffffff) != kOutlineGrey)
                    lastText = y;
        return {grey, lastText};
    }

    // The search field over the grid: the first line of the tray that is mostly white.
    QPoint searchField() const
    {
        const QRect tray = browserArea();
        const QImage screen = screenImage();
        if (screen.isNull() || tray.isEmpty())
            return {};
        constexpr int kWidth = 220;
        for (int y = tray.top(); y <= tray.bottom() && y < screen.height(); ++y) {
            int white = 0;
            for (int x = tray.left() + 10; x < tray.left() + 10 + kWidth; ++x)
                white += (screen.pixel(x, y) & 0xffffff) == 0xffffff;
            if (white > kWidth / 2)
                return QPoint(tray.left() + 10 + kWidth / 2, y + 6);
        }
        return {};
    }

    // Whether the grid shows whole cells of exactly these colours.
    bool showsOnly(const QList<QRgb> &shown) const
    {
        for (const QRgb colour : kColours)
            if ((seen(colour).inBrowser >= kCellSamples) != shown.contains(colour))
                return false;
        return true;
    }

    // Types the text into the search field over the grid, once the click has given the field the keys,
    // and waits until the grid shows only these colours.
    bool searchUntilShown(const QString &text, const QList<QRgb> &shown)
    {
        constexpr uint32_t kControlKey = 0xffe3;
        const QPoint field = searchField();
        if (field.isNull() || !clickIntoField(field))
            return false;
        testsupport::pressKeys(mServer->displayName(), {kControlKey, 'a'});
        for (const QChar letter : text)
            testsupport::pressKeys(mServer->displayName(), {uint32_t(letter.unicode())});
        return testsupport::spinUntil([&] { return showsOnly(shown); }, 40000);
    }

    // The library's database as it stands while the program runs, in one read transaction (the program
    // writes meanwhile); false when it does not open.
    bool readLibrary(const std::function<void(sqlite3 *)> &read) const
    {
        const QString file = mLibrary + u'/' + kLibraryDatabaseFolder + u'/' + kLibraryDatabaseFileName;
        sqlite3 *database = nullptr;
        const bool opened = sqlite3_open_v2(QFile::encodeName(file).constData(), &database,
                                            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        if (opened) {
            sqlite3_busy_timeout(database, 10000);
            sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
            read(database);
            sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(database);
        return opened;
    }

    // Each row of the statement, with the one text bound to its parameter if given.
    static void eachRow(sqlite3 *database, const char *sql, const std::function<void(sqlite3_stmt *)> &row,
                        const QString &argument = {})
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
            return;
        const QByteArray bound = argument.toUtf8();
        if (!argument.isNull())
            sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
    }

    static QString textAt(sqlite3_stmt *statement, int column)
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    }

    // The rows that break the library's links: a relation or a rule of a collection or document that has
    // no row, a document whose package is not on the disk, a search collection that was written. Empty
    // when the library is sound.
    QStringList libraryFaults() const
    {
        QStringList faults;
        const bool read = readLibrary([&](sqlite3 *database) {
            const auto fault = [&](const char *what) {
                return [&faults, what](sqlite3_stmt *statement) {
                    faults.append(
                        QStringLiteral("%1: %2").arg(QString::fromLatin1(what), textAt(statement, 0)));
                };
            };
            eachRow(database,
                    "SELECT r.DocumentKey FROM CollectionDocRelation r WHERE NOT EXISTS (SELECT 1 FROM "
                    "Documents d WHERE d.DocumentKey = r.DocumentKey)",
                    fault("a relation of a missing document"));
            eachRow(database,
                    "SELECT r.CollectionKey FROM CollectionDocRelation r WHERE NOT EXISTS (SELECT 1 FROM "
                    "Collections c WHERE c.CollectionKey = r.CollectionKey)",
                    fault("a relation of a missing collection"));
            eachRow(database,
                    "SELECT s.CollectionKey FROM SmartRules s WHERE NOT EXISTS (SELECT 1 FROM Collections c "
                    "WHERE c.CollectionKey = s.CollectionKey)",
                    fault("a rule of a missing collection"));
            eachRow(database,
                    "SELECT t.DocumentKey FROM Tags t WHERE NOT EXISTS (SELECT 1 FROM Documents d WHERE "
                    "d.DocumentKey = t.DocumentKey)",
                    fault("a tag of a missing document"));
            eachRow(database, "SELECT CollectionKey FROM Collections WHERE CollectionType = 16",
                    fault("a search collection"));
            eachRow(
                database, "SELECT DocumentName, DocumentMediaType FROM Documents", [&](sqlite3_stmt *row) {
                    const QString folder =
                        sqlite3_column_int(row, 1) == 0 ? kLibraryImagesFolder : kLibraryVideosFolder;
                    const QString package = QStringLiteral("%1/%2/%3.%4")
                                                .arg(mLibrary, folder, textAt(row, 0), kDocumentExtension);
                    if (!QFileInfo(package).isDir())
                        faults.append(QStringLiteral("no package %1").arg(package));
                });
        });
        if (!read)
            faults.append(QStringLiteral("the library's database does not open"));
        return faults;
    }

    // The one number the statement answers, or -1.
    int numberInLibrary(const char *sql, const QString &argument = {}) const
    {
        int answer = -1;
        readLibrary([&](sqlite3 *database) {
            eachRow(
                database, sql, [&](sqlite3_stmt *row) { answer = sqlite3_column_int(row, 0); }, argument);
        });
        return answer;
    }
};

} // namespace ravikprogram
