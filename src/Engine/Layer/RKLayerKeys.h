#pragma once

#include <QString>

// Keys under which an engine hands out its drawing layers.
inline const QString kAnnotationLayer = QStringLiteral("kAnnotationLayer");
inline const QString kSelectionLayer = QStringLiteral("kSelectionLayer");
inline const QString kImageLayer = QStringLiteral("kImageLayer");
