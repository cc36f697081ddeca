#pragma once

#include "BFAppPromote/BFPromoteRquestBase.h"

// Opens the application's review page.
class BFPAppRateRequest : public BFPromoteRquestBase {
public:
    void execute() override;
};
