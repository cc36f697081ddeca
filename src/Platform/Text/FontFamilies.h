#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

namespace platform {

// Trait bits of a font face, as text styles store them.
inline constexpr uint64_t kFontTraitItalic = 1;
inline constexpr uint64_t kFontTraitBold = 2;
inline constexpr uint64_t kFontTraitCondensed = 0x40;

// The font families installed, in the font service's order; read once and shared by every caller.
const QStringList &fontFamilies();
// The faces of a family, each with its trait bits: the plain faces first (upright before slanted, the
// regular and bold weights before the others), then the condensed ones.
QList<std::pair<QString, uint64_t>> fontFacesOfFamily(const QString &family);
// The family of a font named by its PostScript name or full name ("DejaVuSans-Bold", "DejaVu Sans Bold");
// none when no installed font has that name.
std::optional<QString> familyOfFontNamed(const QString &name);

} // namespace platform
