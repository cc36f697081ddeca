#include "Platform/Graphics/SvgDocument.h"

#include <QFile>
#include <QFont>
#include <QLoggingCategory>
#include <QPainterPath>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>

Q_LOGGING_CATEGORY(lcSvg, "ravik.platform.svg")

namespace platform {

namespace {

enum ErrorCode { kNoError = 0, kMalformed = 1, kNoSvgRoot = 2 };

// Numbers of a list ("10,20 30-4.5e1").
QList<double> numbers(QStringView text)
{
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    QList<double> values;
    auto matches = number.globalMatch(text);
    while (matches.hasNext())
        values.append(matches.next().captured().toDouble());
    return values;
}

double length(const QString &text, double fallback = 0.0)
{
    const QList<double> values = numbers(text);
    return values.isEmpty() ? fallback : values.front();
}

QTransform parseTransform(const QString &text)
{
    static const QRegularExpression item(QStringLiteral(R"((\w+)\s*\(([^)]*)\))"));
    QTransform result;
    auto matches = item.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QString name = match.captured(1);
        const QList<double> v = numbers(match.captured(2));
        const auto at = [&v](qsizetype i, double fallback) { return i < v.size() ? v.at(i) : fallback; };
        QTransform step;
        if (name == QLatin1String("matrix") && v.size() == 6) {
            step = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == QLatin1String("translate")) {
            step = QTransform::fromTranslate(at(0, 0), at(1, 0));
        } else if (name == QLatin1String("scale")) {
            step = QTransform::fromScale(at(0, 1), at(1, at(0, 1)));
        } else if (name == QLatin1String("rotate")) {
            const double cx = at(1, 0), cy = at(2, 0);
            step.translate(cx, cy);
            step.rotate(at(0, 0));
            step.translate(-cx, -cy);
        } else if (name == QLatin1String("skewX")) {
            step.shear(std::tan(at(0, 0) * M_PI / 180.0), 0);
        } else if (name == QLatin1String("skewY")) {
            step.shear(0, std::tan(at(0, 0) * M_PI / 180.0));
        }
        // The list applies from its last item to its first.
        result = step * result;
    }
    return result;
}

std::optional<QColor> paint(const QString &value, const std::optional<QColor> &inherited)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text == QLatin1String("inherit"))
        return inherited;
    if (text == QLatin1String("none"))
        return std::nullopt;
    QColor colour = QColor::fromString(text);
    if (!colour.isValid()) {
        const QList<double> rgb = numbers(text);
        if (text.startsWith(QLatin1String("rgb")) && rgb.size() >= 3)
            colour = QColor(int(rgb[0]), int(rgb[1]), int(rgb[2]));
    }
    if (!colour.isValid()) {
        qCDebug(lcSvg) << "paint not understood:" << text;
        return inherited;
    }
    return colour;
}

// The path commands of a "d" attribute, in the element's coordinates.
class PathDataReader {
public:
    explicit PathDataReader(QStringView data) : mData(data) {}

    BezierPath read()
    {
        QChar command;
        while (skipSeparators(), mPosition < mData.size()) {
            if (mData.at(mPosition).isLetter())
                command = mData.at(mPosition++);
            else if (command.isNull())
                break;
            if (!step(command))
                break;
            // Numbers after a move are lines.
            if (command == QLatin1Char('M'))
                command = QLatin1Char('L');
            else if (command == QLatin1Char('m'))
                command = QLatin1Char('l');
        }
        return mPath;
    }

private:
    void skipSeparators()
    {
        while (mPosition < mData.size() &&
               (mData.at(mPosition).isSpace() || mData.at(mPosition) == QLatin1Char(',')))
            ++mPosition;
    }
    bool number(double &value)
    {
        skipSeparators();
        static const QRegularExpression pattern(
            QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
        const auto match = pattern.match(mData, mPosition, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return false;
        value = match.captured().toDouble();
        mPosition += match.capturedLength();
        return true;
    }
    bool point(QPointF &p, bool relative)
    {
        double x = 0, y = 0;
        if (!number(x) || !number(y))
            return false;
        p = relative ? mCurrent + QPointF(x, y) : QPointF(x, y);
        return true;
    }
    void cubic(QPointF c1, QPointF c2, QPointF end)
    {
        mPath.curveToPoint(end, c1, c2);
        mLastControl = c2;
        mCurrent = end;
    }
    bool step(QChar command)
    {
        const bool relative = command.isLower();
        const QChar kind = command.toUpper();
        QPointF p, c1, c2;
        double value = 0;
        const QChar previous = mPreviousKind;
        mPreviousKind = kind;
        switch (kind.unicode()) {
        case 'M':
            if (!point(p, relative))
                return false;
            mPath.moveToPoint(p);
            mCurrent = mStart = p;
            return true;
        case 'L':
            if (!point(p, relative))
                return false;
            mPath.lineToPoint(p);
            mCurrent = p;
            return true;
        case 'H':
            if (!number(value))
                return false;
            mCurrent.setX(relative ? mCurrent.x() + value : value);
            mPath.lineToPoint(mCurrent);
            return true;
        case 'V':
            if (!number(value))
                return false;
            mCurrent.setY(relative ? mCurrent.y() + value : value);
            mPath.lineToPoint(mCurrent);
            return true;
        case 'C':
            if (!point(c1, relative) || !point(c2, relative) || !point(p, relative))
                return false;
            cubic(c1, c2, p);
            return true;
        case 'S':
            if (!point(c2, relative) || !point(p, relative))
                return false;
            c1 = previous == QLatin1Char('C') || previous == QLatin1Char('S') ? 2 * mCurrent - mLastControl
                                                                              : mCurrent;
            cubic(c1, c2, p);
            return true;
        case 'Q':
        case 'T': {
            QPointF q;
            if (kind == QLatin1Char('Q')) {
                if (!point(q, relative) || !point(p, relative))
                    return false;
            } else {
                if (!point(p, relative))
                    return false;
                q = previous == QLatin1Char('Q') || previous == QLatin1Char('T') ? 2 * mCurrent - mQuadControl
                                                                                 : mCurrent;
            }
            mQuadControl = q;
            // The same curve written as a cubic one.
            const QPointF start = mCurrent;
            cubic(start + 2.0 / 3.0 * (q - start), p + 2.0 / 3.0 * (q - p), p);
            return true;
        }
        case 'A': {
            double rx = 0, ry = 0, rotation = 0, large = 0, sweep = 0;
            if (!number(rx) || !number(ry) || !number(rotation) || !number(large) || !number(sweep) ||
                !point(p, relative))
                return false;
            arc(std::abs(rx), std::abs(ry), rotation, large != 0, sweep != 0, p);
            return true;
        }
        case 'Z':
            mPath.closePath();
            mCurrent = mStart;
            return true;
        default:
            qCDebug(lcSvg) << "path command not understood:" << command;
            return false;
        }
    }
    // An elliptical arc from the current point, as cubic curves of at most a quarter turn each.
    void arc(double rx, double ry, double rotationDegrees, bool large, bool sweep, QPointF end)
    {
        const QPointF start = mCurrent;
        if (rx == 0 || ry == 0 || start == end) {
            mPath.lineToPoint(end);
            mCurrent = end;
            return;
        }
        const double phi = rotationDegrees * M_PI / 180.0;
        const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        const QPointF half = (start - end) / 2.0;
        const double x1 = cosPhi * half.x() + sinPhi * half.y();
        const double y1 = -sinPhi * half.x() + cosPhi * half.y();
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double factor = std::sqrt(std::max(0.0, numerator / denominator));
        if (large == sweep)
            factor = -factor;
        const double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
        const QPointF centre(cosPhi * cx1 - sinPhi * cy1 + (start.x() + end.x()) / 2.0,
                             sinPhi * cx1 + cosPhi * cy1 + (start.y() + end.y()) / 2.0);
        const auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
        double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
        if (!sweep && delta > 0)
            delta -= 2 * M_PI;
        else if (sweep && delta < 0)
            delta += 2 * M_PI;
        const int pieces = int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9));
        const double piece = delta / pieces;
        const double k = 4.0 / 3.0 * std::tan(piece / 4.0);
        const auto onEllipse = [&](double t, double dx, double dy) {
            const double x = rx * (std::cos(t) - dx * k * std::sin(t));
            const double y = ry * (std::sin(t) + dy * k * std::cos(t));
            return QPointF(centre.x() + cosPhi * x - sinPhi * y, centre.y() + sinPhi * x + cosPhi * y);
        };
        for (int i = 0; i < pieces; ++i) {
            const double t0 = theta + i * piece, t1 = t0 + piece;
            const QPointF c1 = onEllipse(t0, 1, 1);
            const QPointF c2 = onEllipse(t1, -1, -1);
            const QPointF to = i + 1 == pieces ? end : onEllipse(t1, 0, 0);
            cubic(c1, c2, to);
        }
    }

    QStringView mData;
    qsizetype mPosition = 0;
    BezierPath mPath;
    QPointF mCurrent, mStart, mLastControl, mQuadControl;
    QChar mPreviousKind;
};

// Reads the elements into nodes, each with the style and transform it inherits.
class TreeReader {
public:
    explicit TreeReader(QXmlStreamReader &xml) : mXml(xml) {}

    // Reads the children of the element the reader stands on into the node.
    void readChildren(SvgNode &parent)
    {
        while (mXml.readNextStartElement()) {
            SvgNode node;
            if (readElement(node, parent))
                parent.children.push_back(std::move(node));
        }
    }

    static SvgStyle styleOf(const QXmlStreamAttributes &attributes, const SvgStyle &inherited)
    {
        QMap<QString, QString> properties;
        for (const auto &attribute : attributes)
            properties.insert(attribute.name().toString(), attribute.value().toString());
        for (const QString &declaration : properties.value(QStringLiteral("style")).split(QLatin1Char(';'))) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0)
                properties.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        SvgStyle style = inherited;
        style.opacity.reset();
        if (properties.contains(QStringLiteral("fill")))
            style.fill = paint(properties.value(QStringLiteral("fill")), inherited.fill);
        if (properties.contains(QStringLiteral("stroke")))
            style.stroke = paint(properties.value(QStringLiteral("stroke")), inherited.stroke);
        if (properties.contains(QStringLiteral("fill-opacity")))
            style.fillOpacity = length(properties.value(QStringLiteral("fill-opacity")), 1.0);
        if (properties.contains(QStringLiteral("stroke-opacity")))
            style.strokeOpacity = length(properties.value(QStringLiteral("stroke-opacity")), 1.0);
        if (properties.contains(QStringLiteral("stroke-width")))
            style.strokeWidth = length(properties.value(QStringLiteral("stroke-width")), 1.0);
        if (properties.contains(QStringLiteral("opacity")))
            style.opacity = length(properties.value(QStringLiteral("opacity")), 1.0);
        if (properties.contains(QStringLiteral("fill-rule")))
            style.fillRule = properties.value(QStringLiteral("fill-rule")) == QLatin1String("evenodd")
                                 ? WindingRule::EvenOdd
                                 : WindingRule::NonZero;
        return style;
    }

private:
    bool readElement(SvgNode &node, const SvgNode &parent)
    {
        const QXmlStreamAttributes attributes = mXml.attributes();
        const auto attribute = [&attributes](const char *name) {
            return attributes.value(QLatin1String(name)).toString();
        };
        const auto number = [&](const char *name) { return length(attribute(name)); };
        const QString name = mXml.name().toString();
        node.identifier = attribute("id");
        node.style = styleOf(attributes, parent.style);
        node.transform = parseTransform(attribute("transform")) * parent.transform;
        node.kind = SvgNode::Kind::Path;
        if (name == QLatin1String("g") || name == QLatin1String("svg")) {
            node.kind = SvgNode::Kind::Collection;
            readChildren(node);
            return true;
        }
        if (name == QLatin1String("path")) {
            node.path = PathDataReader(attribute("d")).read();
        } else if (name == QLatin1String("rect")) {
            const QRectF rect(number("x"), number("y"), number("width"), number("height"));
            double rx = number("rx"), ry = number("ry");
            if (rx == 0)
                rx = ry;
            if (ry == 0)
                ry = rx;
            node.path = rx > 0 ? BezierPath::bezierPathWithRoundedRect(rect, rx, ry)
                               : BezierPath::bezierPathWithRect(rect);
        } else if (name == QLatin1String("circle") || name == QLatin1String("ellipse")) {
            const double rx = name == QLatin1String("circle") ? number("r") : number("rx");
            const double ry = name == QLatin1String("circle") ? number("r") : number("ry");
            node.path = BezierPath::bezierPathWithOvalInRect(
                QRectF(number("cx") - rx, number("cy") - ry, 2 * rx, 2 * ry));
        } else if (name == QLatin1String("line")) {
            node.path.moveToPoint({number("x1"), number("y1")});
            node.path.lineToPoint({number("x2"), number("y2")});
        } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
            const QList<double> v = numbers(attribute("points"));
            for (qsizetype i = 0; i + 1 < v.size(); i += 2) {
                if (i == 0)
                    node.path.moveToPoint({v[0], v[1]});
                else
                    node.path.lineToPoint({v[i], v[i + 1]});
            }
            if (name == QLatin1String("polygon") && !node.path.isEmpty())
                node.path.closePath();
        } else if (name == QLatin1String("text")) {
            node.kind = SvgNode::Kind::Text;
            const QPointF at(number("x"), number("y"));
            const QString family = attributes.value(QLatin1String("font-family")).toString();
            QFont font(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
            font.setPixelSize(std::max(1, int(std::lround(length(attribute("font-size"), 16)))));
            font.setBold(attribute("font-weight") == QLatin1String("bold"));
            node.text = mXml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            QPainterPath glyphs;
            glyphs.addText(QPointF(0, 0), font, node.text);
            double dx = 0;
            if (attribute("text-anchor") == QLatin1String("middle"))
                dx = -glyphs.boundingRect().center().x();
            else if (attribute("text-anchor") == QLatin1String("end"))
                dx = -glyphs.boundingRect().right();
            node.path = BezierPath::fromQPainterPath(glyphs.translated(at.x() + dx, at.y()));
            return true;
        } else {
            // Definitions, titles and anything else draw nothing.
            mXml.skipCurrentElement();
            return false;
        }
        node.path.setWindingRule(node.style.fillRule);
        mXml.skipCurrentElement();
        return true;
    }

    QXmlStreamReader &mXml;
};

const SvgNode *findIdentifier(const SvgNode &node, const QString &identifier)
{
    if (node.identifier == identifier)
        return &node;
    for (const SvgNode &child : node.children)
        if (const SvgNode *found = findIdentifier(child, identifier))
            return found;
    return nullptr;
}

} // namespace

std::shared_ptr<SvgDocument> SvgDocument::documentWithData(const QByteArray &data, int *errorCode)
{
    const auto answer = [errorCode](int code) {
        if (errorCode)
            *errorCode = code;
    };
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg")) {
        answer(xml.hasError() ? kMalformed : kNoSvgRoot);
        return nullptr;
    }
    auto document = std::make_shared<SvgDocument>();
    const QXmlStreamAttributes attributes = xml.attributes();
    const QList<double> box = numbers(attributes.value(QLatin1String("viewBox")));
    document->mViewBox = box.size() == 4
                             ? QRectF(box[0], box[1], box[2], box[3])
                             : QRectF(0, 0, length(attributes.value(QLatin1String("width")).toString()),
                                      length(attributes.value(QLatin1String("height")).toString()));
    // SVG paints black where nothing else is said.
    SvgStyle defaults;
    defaults.fill = QColor(Qt::black);
    document->mRoot.style = TreeReader::styleOf(attributes, defaults);
    document->mRoot.identifier = attributes.value(QLatin1String("id")).toString();
    TreeReader(xml).readChildren(document->mRoot);
    if (xml.hasError()) {
        qCWarning(lcSvg) << "SVG not read:" << xml.errorString();
        answer(kMalformed);
        return nullptr;
    }
    answer(kNoError);
    return document;
}

std::shared_ptr<SvgDocument> SvgDocument::documentWithContentsOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return documentWithData(file.readAll());
}

const SvgNode *SvgDocument::elementWithIdentifier(const QString &identifier) const
{
    return findIdentifier(mRoot, identifier);
}

QTransform SvgDocument::uprightTransform() const
{
    return QTransform(1, 0, 0, -1, -mViewBox.x(), mViewBox.height() + mViewBox.y());
}

} // namespace platform
