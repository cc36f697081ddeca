#pragma once

#include "Document/RKDocumentLibraryServices.h"
#include "support/Library/OrganizerFixture.h"

// A library of its own for a program test's child process, which runs outside any gtest fixture: opened
// once, and the one the program's library services answer with.
class ChildProcessLibrary : public OrganizerFixture {
public:
    void TestBody() override {}
    bool open()
    {
        SetUp();
        loadLibraryCollection();
        RKDocumentLibraryServices::setShared(mOrganizer);
        return !::testing::Test::HasFailure();
    }
    RKOrganizerHandler *organizer() const { return mOrganizer; }
    QString libraryPath() const { return mLibrary; }
    QString folder() const { return mFolder.path(); }
};
