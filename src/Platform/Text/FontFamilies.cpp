#include "Platform/Text/FontFamilies.h"

#include <QFont>
#include <QFontDatabase>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <tuple>

namespace platform {

const QStringList &fontFamilies()
{
    static const QStringList families = QFontDatabase::families();
    return families;
}

QList<std::pair<QString, uint64_t>> fontFacesOfFamily(const QString &family)
{
    struct Face {
        QString name;
        uint64_t traits;
        int weightDistance;
    };
    QList<Face> faces;
    for (const QString &style : QFontDatabase::styles(family)) {
        // The font made for the face says what the database's own italic test misses: oblique is slanted.
        const QFont font = QFontDatabase::font(family, style, 12);
        uint64_t traits = 0;
        if (font.style() != QFont::StyleNormal)
            traits |= kFontTraitItalic;
        if (font.weight() >= QFont::DemiBold)
            traits |= kFontTraitBold;
        if ((font.stretch() > 0 && font.stretch() < QFont::Unstretched) ||
            style.contains(QLatin1String("Condensed")) || style.contains(QLatin1String("Narrow")))
            traits |= kFontTraitCondensed;
        const int usual = (traits & kFontTraitBold) ? QFont::Bold : QFont::Normal;
        faces.append({style, traits, qAbs(font.weight() - usual)});
    }
    // A style that names only some traits finds the usual face of them first.
    std::stable_sort(faces.begin(), faces.end(), [](const Face &a, const Face &b) {
        const auto key = [](const Face &face) {
            return std::tuple((face.traits & kFontTraitCondensed) != 0, face.weightDistance != 0,
                              (face.traits & kFontTraitItalic) != 0, face.weightDistance);
        };
        return key(a) < key(b);
    });
    QList<std::pair<QString, uint64_t>> ordered;
    for (const Face &face : faces)
        ordered.append({face.name, face.traits});
    return ordered;
}

std::optional<QString> familyOfFontNamed(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    std::optional<QString> family;
    // The PostScript name first, then the full name; the first installed font that has it tells the family.
    for (const char *property : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8 *>(utf8.constData()));
        FcObjectSet *wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, wanted);
        FcChar8 *found = nullptr;
        if (fonts && fonts->nfont > 0 &&
            FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &found) == FcResultMatch)
            family = QString::fromUtf8(reinterpret_cast<const char *>(found));
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(wanted);
        FcPatternDestroy(pattern);
        if (family)
            break;
    }
    return family;
}

} // namespace platform
