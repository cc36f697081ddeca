#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The page address of the person's own web browser in front (Firefox, Chromium, Google Chrome), read
// the way a person copies it: the browser is brought to the front, its address field chosen and copied,
// and the clipboard given back what it held before.
namespace RKFrontBrowser {

// Browser ids: 0 none, 2 the Firefox family, 4 the Chromium family.
int getActiveBrowserId();
// The address as the browser's field gives it, or nothing for pages that are no address of the web
// (the browser's own pages, an empty tab); names without a scheme get "http://".
QString acceptedAddress(int browserId, const QString &copied);
// Reads the front browser's address and answers it on the main thread (empty when there is none).
void getURLFromBrowser(QObject *context, std::function<void(const QString &address)> done);

} // namespace RKFrontBrowser
