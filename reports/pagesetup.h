#pragma once

// The page layout confirmed in Page SetUp, kept as a short text between the page-setup and print dialogs
// for the rest of the run, e.g. "page=A4;orientation=portrait;units=mm;margins=20,20,20,20". A paper size
// without a standard name is kept as its size in points ("page=500x700").

#include <QPageLayout>
#include <QString>

#include <optional>

class QPageSize;
class QPrinter;

QString EncodePageLayout(const QPageLayout &layout);

// Nothing when the text is empty or not one that EncodePageLayout makes.
std::optional<QPageLayout> DecodePageLayout(const QString &text);

// Gives the printer the layout that pageSetUp holds; an empty or unreadable text leaves the printer at the
// platform's defaults.
void ApplyPageSetUp(QPrinter &printer, const QString &pageSetUp);

// Qt 6.4's page-setup and print dialogs have no entry for a paper size without a standard name: they open on
// the first size they list (Letter, or the printer's own first size) and give the printer that size on OK.
// When the printer comes back from a dialog with that stand-in in place of the kept custom size, the user
// did not choose it, and the kept size goes back in; orientation and margins stay as confirmed.
void RestoreCustomPageSize(QPrinter &printer, const QPageSize &kept);
