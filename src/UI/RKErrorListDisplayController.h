#pragma once

#include "UI/RKPublishErrorDisplayController.h"

// The list of components found on this computer that are known to break the program: one row per
// component, its name and where it lies, shown at once with column titles.
class RKErrorListDisplayController : public RKPublishErrorDisplayController {
    Q_OBJECT

public:
    explicit RKErrorListDisplayController(QObject *parent = nullptr);

    QVariant objectValue(const QString &columnIdentifier, int row) const override;
    double heightOfRow(int row) const override;
    void OK() override;

    // Shows the window modally and returns when OK was pressed.
    void runModal();

private:
    // Finishes the window the base built: column titles and widths, the list shown.
    void awakeFromNib();
};
