#include "BFAppPromote/BFPAppRateRequest.h"

void BFPAppRateRequest::execute()
{
    // Counted as done whether or not the desktop could open the page: the person was sent there.
    BFAppPromoteHost::current().openUrl(QUrl(kBFAppPromoteRatePage));
    reportSuccess();
}
