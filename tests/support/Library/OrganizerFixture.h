#pragma once

#include "Document/RKImageDocument.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

// A library package in a temporary folder with its Images, Videos and Database folders and a fresh
// database, made the library of the shared organizer.
class OrganizerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }
    // As at start-up: the library collection made and loaded, which new documents are added to.
    void loadLibraryCollection();
    QString databasePath() const { return mLibrary + QStringLiteral("/Database/RavikDatabase.db"); }
    // Runs the statements through a connection of its own, as another program (the helper) would: it waits
    // while the library reads the file. Answers SQLite's code.
    int executeAsAnotherProgram(const char *sql) const;
    // An image document with a red picture of the size, added to the library and saved into its package.
    std::shared_ptr<RKImageDocument> addSavedPicture(const QString &name, QSize size = QSize(40, 20));
    // As after a restart: the organizer forgets its documents and collections, then holds the library's
    // collection the way its grid does. Answers that collection's key (empty when it was refused).
    QString restartWithLibraryGrid();
    // A collection row of the type (smart rules when given), straight into the database; answers its key.
    QString addCollectionRow(const QString &name, int type, const QVariantMap &rules);
    // The library's and the trash's rows, smart on the documents out of and in the trash; answers their
    // keys, the library's first.
    std::pair<QString, QString> addLibraryAndTrashRows();
    // Document rows named as given, each newer than the one before, with their package folders; answers
    // their keys.
    QStringList addDocumentRows(const QStringList &names, int mediaType = 0);
    QString packagePath(const QString &name, int mediaType = 0) const;
    QString backupPath() const { return mLibrary + QStringLiteral("/Database/.~RavikDatabase.db"); }

    bool mCreateDatabase = true;
    int mAge = 0;
    QTemporaryDir mFolder;
    QString mLibrary;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    RKOrganizerHandler *mOrganizer = nullptr;
};
