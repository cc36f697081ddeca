/*
 * Puts an info panel beside a browser grid over the library of the base fixture, for tests that
 * drive the panel through its real widgets. A test selects rows in the grid, waits until the panel
 * reports the same documents, types into its fields and reads the result back from the database.
 * The panel is built on the grid's raw pointer, so it is made after the grid and destroyed before
 * it.
 */
#pragma once

#include "BrowserFixture.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "support/TestSupport.h"

#include <QItemSelectionModel>
#include <QLineEdit>

// The info panel beside a grid over the fixture's library, both shown offscreen.
class InfoController : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this check
        // stops the set-up before mOrganizer is used.
        ASSERT_FALSE(HasFatalFailure());
        mBrowser = std::make_unique<RKThumbnailViewController>(mOrganizer);
        mBrowser->view()->show();
        mBrowser->loadBrowser();
        mInfo = std::make_unique<RKInfoController>(mBrowser.get());
        mInfo->infoView()->show();
    }

    void TearDown() override
    {
        mInfo.reset();
        mBrowser.reset();
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        BrowserFixture::TearDown();
    }

    // Selects the rows in the browser and waits for the panel to show them.
    void select(const QList<int> &rows)
    {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(mBrowser->model()->index(row), mBrowser->model()->index(row));
        mBrowser->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        QStringList wanted;
        // The lists are compared in order, so rows must be given in the order in which the panel
        // lists its documents.
        for (const int row : rows)
            wanted.append(mBrowser->model()->keyAt(row));
        ASSERT_TRUE(testsupport::spinUntil([&] {
            QStringList shown;
            for (const auto &document : mInfo->shownDocuments())
                shown.append(document->documentKey());
            return shown == wanted;
        }));
    }

    // What the library stores for the document.
    QVariant stored(const QString &key, const QString &column)
    {
        QVariantMap record;
        EXPECT_TRUE(mDatabase->readDocumentInfo(record, key));
        // A column missing from the record gives an invalid QVariant, which reads as an empty
        // string or 0.
        return record.value(column);
    }

    static void type(QLineEdit *field, const QString &text)
    {
        // setText emits textChanged but not textEdited, so the signals of typing and of leaving
        // the field are sent by hand.
        field->setText(text);
        emit field->textEdited(text);
        emit field->editingFinished();
    }

    std::unique_ptr<RKThumbnailViewController> mBrowser;
    std::unique_ptr<RKInfoController> mInfo;
};
