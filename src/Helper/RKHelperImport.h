#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>

// Files given to the helper, dropped or chosen from its menu, for the main application's import: pictures,
// movies and Ravik documents, known by their names' extensions.
class RKHelperImport {
public:
    // Whether any of the paths is a file (or a Ravik document's folder) the import takes.
    static bool acceptsAny(const QStringList &paths);
    // The files the import takes, as the addresses the main application resolves.
    static QVariantList bookmarksOf(const QStringList &paths);
    // Asks for the files in a dialog of the helper's own; chosen is told of the files picked.
    static void chooseFiles(std::function<void(const QStringList &)> chosen);
};
