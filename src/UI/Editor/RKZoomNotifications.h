#pragma once

#include <QString>

// Posted by the editor when its zoom changes; the user info holds the zoom in percent.
inline const QString kZoomValuesDidChange = QStringLiteral("kZoomValuesDidChange");
inline const QString kZoomFactorKey = QStringLiteral("kZoomFactorKey");
