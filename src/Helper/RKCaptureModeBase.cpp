#include "Helper/RKCaptureModeBase.h"

#include "Helper/RKCPropertiesHandler.h"

void RKCaptureModeBase::setActiveApp()
{
    mActiveAppBundleIdentifier = RKCPropertiesHandler::sharedPropertyHandler()
                                     ->objectForKey(kRKNSApplicationBundleIdentifier)
                                     .toString();
}

void RKCaptureModeBase::activateFrontMostApp()
{
    // The overlay is an override-redirect window that takes the keyboard by a grab, not by the focus, so
    // the window manager never moved the focus away from the program in front: it still is in front.
}
