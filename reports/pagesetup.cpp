/*
 * Turns a QPageLayout into the short key=value text and back, and puts a kept custom paper size
 * back after a dialog. Encoding writes all four fields. Decoding splits the text on ';' and '=',
 * needs exactly four distinct keys, and rebuilds the layout only when every field reads, so any
 * bad text gives nothing and ApplyPageSetUp leaves the printer as it is. Numbers are written in
 * their shortest round-trip form, so decoding gives back the same values.
 */
#include "reports/pagesetup.h"

#include <QHash>
#include <QLocale>
#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include <array>
#include <cmath>
#include <utility>

namespace {

// Both directions use this table, so a unit missing from it is encoded as an empty name, which
// ReadUnits then refuses, and the whole text no longer decodes.
const std::array<std::pair<QPageLayout::Unit, QLatin1String>, 6> kUnitNames{{
    {QPageLayout::Millimeter, QLatin1String("mm")},
    {QPageLayout::Point, QLatin1String("pt")},
    {QPageLayout::Inch, QLatin1String("in")},
    {QPageLayout::Pica, QLatin1String("pica")},
    {QPageLayout::Didot, QLatin1String("didot")},
    {QPageLayout::Cicero, QLatin1String("cicero")},
}};

QString Number(qreal value)
{
    // The shortest text that reads back as the same double, so 20.0 is written "20" and no
    // precision is lost on the way back.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<qreal> FiniteNumber(const QString &text)
{
    bool ok = false;
    const qreal value = text.toDouble(&ok);
    // Infinity and NaN are refused along with unreadable text, so no size or margin can become
    // non-finite.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString PageText(const QPageSize &size)
{
    // A named size is kept by its key, such as "A4"; only a custom size is written in points.
    if (size.id() != QPageSize::Custom)
        return QPageSize::key(size.id());
    const QSizeF points = size.size(QPageSize::Point);
    return Number(points.width()) + u'x' + Number(points.height());
}

std::optional<QPageSize> ReadPage(const QString &text)
{
    // Every named key is tried first; Custom is skipped, so only "WxH" text can give a custom
    // size.
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        const auto pageId = static_cast<QPageSize::PageSizeId>(id);
        if (pageId != QPageSize::Custom && QPageSize::key(pageId) == text)
            return QPageSize(pageId);
    }
    // "500x700" splits into a width of 500 and a height of 700 points; any count of 'x' other than
    // one, or a side that is not finite or not above zero, gives nothing.
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    const auto width = FiniteNumber(parts[0]);
    const auto height = FiniteNumber(parts[1]);
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    const QPageSize size(QSizeF(*width, *height), QPageSize::Point);
    // A size that Qt still finds invalid gives nothing, rather than an invalid layout.
    if (!size.isValid())
        return std::nullopt;
    return size;
}

std::optional<QPageLayout::Unit> ReadUnits(const QString &text)
{
    for (const auto &[unit, name] : kUnitNames) {
        if (text == name)
            return unit;
    }
    return std::nullopt;
}

std::optional<QPageLayout::Orientation> ReadOrientation(const QString &text)
{
    if (text == u"portrait")
        return QPageLayout::Portrait;
    if (text == u"landscape")
        return QPageLayout::Landscape;
    return std::nullopt;
}

std::optional<QMarginsF> ReadMargins(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    // The order is left, top, right, bottom, as EncodePageLayout writes them; a negative margin
    // makes the whole field unreadable.
    std::array<qreal, 4> values{};
    for (int k = 0; k < 4; ++k) {
        const auto value = FiniteNumber(parts[k]);
        if (!value || *value < 0)
            return std::nullopt;
        values[static_cast<std::size_t>(k)] = *value;
    }
    return QMarginsF(values[0], values[1], values[2], values[3]);
}

// The size the dialogs show and confirm in place of a custom one: the first of their list, which is the
// printer's own list for a real printer and every named size, Letter first, for PDF.
QPageSize DialogStandIn(const QPrinter &printer)
{
    // Only a native printer with a name has its own list; PDF output, an unnamed printer or an
    // empty list all fall back to id 0.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
        const QList<QPageSize> sizes = QPrinterInfo::printerInfo(printer.printerName()).supportedPageSizes();
        if (!sizes.isEmpty())
            return sizes.constFirst();
    }
    return QPageSize(QPageSize::PageSizeId(0));
}

} // namespace

QString EncodePageLayout(const QPageLayout &layout)
{
    QString units;
    for (const auto &[unit, name] : kUnitNames) {
        if (unit == layout.units())
            units = name;
    }
    const QMarginsF margins = layout.margins();
    return QStringLiteral("page=%1;orientation=%2;units=%3;margins=%4,%5,%6,%7")
        .arg(PageText(layout.pageSize()),
             layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                            : QStringLiteral("portrait"),
             units, Number(margins.left()), Number(margins.top()), Number(margins.right()),
             Number(margins.bottom()));
}

std::optional<QPageLayout> DecodePageLayout(const QString &text)
{
    QHash<QString, QString> fields;
    for (const QString &field : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = field.indexOf(u'=');
        // A field with no '=' (-1) or an empty key (0) makes the whole text unreadable;
        // SkipEmptyParts lets a trailing or doubled ';' pass.
        if (equals <= 0)
            return std::nullopt;
        // A repeated key keeps its last value and still counts as one key.
        fields.insert(field.left(equals), field.mid(equals + 1));
    }
    // An unknown key takes one of the four places, and the known key left out then reads as "",
    // which its reader refuses; an empty text has no fields at all.
    if (fields.size() != 4)
        return std::nullopt;

    const auto page = ReadPage(fields.value(QStringLiteral("page")));
    const auto orientation = ReadOrientation(fields.value(QStringLiteral("orientation")));
    const auto units = ReadUnits(fields.value(QStringLiteral("units")));
    const auto margins = ReadMargins(fields.value(QStringLiteral("margins")));
    if (!page || !orientation || !units || !margins)
        return std::nullopt;
    return QPageLayout(*page, *orientation, *margins, *units);
}

void ApplyPageSetUp(QPrinter &printer, const QString &pageSetUp)
{
    if (const auto layout = DecodePageLayout(pageSetUp))
        printer.setPageLayout(*layout);
}

void RestoreCustomPageSize(QPrinter &printer, const QPageSize &kept)
{
    // Only a valid custom size needs putting back; a named size is left as the dialog set it.
    if (!kept.isValid() || kept.id() != QPageSize::Custom)
        return;
    QPageLayout layout = printer.pageLayout();
    if (!layout.pageSize().isEquivalentTo(DialogStandIn(printer)))
        return; // the user chose a size
    layout.setPageSize(kept);
    printer.setPageLayout(layout);
}
