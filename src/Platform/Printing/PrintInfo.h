#pragma once

#include <QMarginsF>
#include <QPageLayout>

namespace platform {

// How a view larger or smaller than the paper is placed in one direction.
enum class Pagination { Automatic = 0, Fit = 1, Clip = 2 };

// The settings of a print job the program sets before the print dialog opens: pagination in each
// direction, margins in points, centring and orientation.
struct PrintInfo {
    Pagination horizontalPagination = Pagination::Automatic;
    Pagination verticalPagination = Pagination::Automatic;
    QMarginsF margins{72, 72, 72, 72};
    bool horizontallyCentered = false;
    bool verticallyCentered = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

} // namespace platform
