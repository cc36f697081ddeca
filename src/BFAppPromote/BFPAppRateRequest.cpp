#include "BFAppPromote/BFPAppRateRequest.h"

void BFPAppRateRequest::execute()
{
    // Done only when the desktop could open the page.
    const BFAppPromoteHost &host = BFAppPromoteHost::current();
    if (host.openUrl(QUrl(kBFAppPromoteRatePage)))
        reportSuccess();
    else
        reportError(host.localized(QStringLiteral("PROMOTE_NO_BROWSER")).arg(kBFAppPromoteRatePage));
}
