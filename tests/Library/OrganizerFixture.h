#pragma once

#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A library package in a temporary folder with its Images, Videos and Database folders and a fresh
// database, made the library of the shared organizer.
class OrganizerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mLibrary = mFolder.filePath(QStringLiteral("RavikLibrary.libRavik"));
        for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder, kLibraryDatabaseFolder})
            ASSERT_TRUE(QDir().mkpath(mLibrary + u'/' + folder));
        defaults().setObject(mLibrary, kPackageLocationKey);
        mDatabase = RKDatabaseInterface::sharedDatabaseInterface();
        mOrganizer = RKOrganizerHandler::sharedOrganizerHandler();
        mOrganizer->resetLibraryState();
        if (mCreateDatabase) {
            ASSERT_EQ(mDatabase->createDatabaseAtPath(databasePath()), 1);
        }
    }

    void TearDown() override
    {
        mDatabase->closeDatabase();
        mOrganizer->resetLibraryState();
        for (const QString &key : {kPackageLocationKey, kPrefixFormatKey, kDocumentNameTypeKey})
            defaults().removeObjectForKey(key);
    }

    static platform::UserDefaults &defaults() { return platform::UserDefaults::standardUserDefaults(); }
    QString databasePath() const { return mLibrary + QStringLiteral("/Database/RavikDatabase.db"); }
    QString backupPath() const { return mLibrary + QStringLiteral("/Database/.~RavikDatabase.db"); }

    bool mCreateDatabase = true;
    QTemporaryDir mFolder;
    QString mLibrary;
    std::shared_ptr<RKDatabaseInterface> mDatabase;
    RKOrganizerHandler *mOrganizer = nullptr;
};
