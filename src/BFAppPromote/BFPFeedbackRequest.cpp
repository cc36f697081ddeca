/*
 * Builds a mailto address with an encoded subject and reports whether the desktop accepted it.
 */
#include "BFAppPromote/BFPFeedbackRequest.h"

QUrl BFPFeedbackRequest::feedbackAddress(const QString &subject)
{
    // Encoding turns a space into %20 and & into %26, leaving plain ASCII. Both values go into one
    // arg call, so a % sequence in the subject is not taken for a place marker.
    return QUrl(QStringLiteral("mailto:%1?SUBJECT=%2")
                    .arg(kPrmoteFeedbackEmailId, QString::fromLatin1(QUrl::toPercentEncoding(subject))),
                QUrl::StrictMode);
}

void BFPFeedbackRequest::execute()
{
    const BFAppPromoteHost &host = BFAppPromoteHost::current();
    if (host.openUrl(feedbackAddress(host.localized(QStringLiteral("Feedback about Ravik")))))
        reportSuccess();
    else
        reportError(host.localized(QStringLiteral("PROMOTE_NO_MAIL_PROGRAM")).arg(kPrmoteFeedbackEmailId));
}
