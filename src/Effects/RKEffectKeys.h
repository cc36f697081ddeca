#pragma once

#include <QString>

// Keys of the effect input dictionary (besides the canvas's "BgColor"), the group info and the stored
// form.
inline const QString kInputImageKey = QStringLiteral("InputImage");
// Our own: the scale the picture is drawn at while editing (distances and positions follow it); 1 when
// absent. Groups pass it on to their items.
inline const QString kViewScaleKey = QStringLiteral("ViewScale");
inline const QString kEffectActionId = QStringLiteral("kEffectActionId");
inline const QString kFilterCategoryId = QStringLiteral("FilterCategoryId");
inline const QString kFilterStateKey = QStringLiteral("FilterState");
inline const QString kEffectsProperty = QStringLiteral("EffectsProperty");
inline const QString kFilterCategory = QStringLiteral("FilterCategory");
inline const QString kPropertyOrderKey = QStringLiteral("PropertyOrder");
inline const QString kPositionController = QStringLiteral("PositionController");

// Item id ranges of the filter group: the adjustments and the filters.
inline constexpr int kAdjustStartMask = 0;
inline constexpr int kAdjustEndMask = 5;
inline constexpr int kFilterStartMask = 6;
inline constexpr int kFilterEndMask = 32;

// The filter group's categories: the filter tool's; any other value means the adjustments.
inline constexpr int kFilterToolCategory = 4;
inline constexpr int kAdjustToolCategory = 5;
