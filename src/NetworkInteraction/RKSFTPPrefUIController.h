#pragma once

#include "NetworkInteraction/RKFTPPrefUIController.h"

// The settings view of SFTP accounts: the FTP view, shown for them with their own defaults.
class RKSFTPPrefUIController : public RKFTPPrefUIController {
    Q_OBJECT

public:
    using RKFTPPrefUIController::RKFTPPrefUIController;
};
