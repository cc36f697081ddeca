#pragma once

#include "NetworkInteraction/RKSiteRequestBase.h"

// Signs in (1) in the browser and answers the user's record, restores the kept sign-in (11) and signs
// out (9). Cancelling ends every operation of the session.
class RKEvernoteAuthenticator : public RKSiteRequestBase {
public:
    void performRequest() override;
    void cancelRequest() override;
};

// The signed-in user's notebooks ("NotebookList"), in the service's order.
class RKNoteFetcher : public RKSiteRequestBase {
public:
    void performRequest() override;
};

// Makes a notebook of the name given ("NotebookName") and answers its record.
class RKEvernoteNoteCreator : public RKSiteRequestBase {
public:
    void performRequest() override;
};
