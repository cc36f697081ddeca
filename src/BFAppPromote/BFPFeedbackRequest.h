#pragma once

#include "BFAppPromote/BFPromoteRquestBase.h"

// Starts a new mail message to the maker with the feedback subject, in the person's mail program.
class BFPFeedbackRequest : public BFPromoteRquestBase {
public:
    void execute() override;

    // The mail address of that message.
    static QUrl feedbackAddress(const QString &subject);
};
