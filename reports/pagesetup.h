#pragma once

// The page layout confirmed in Page SetUp, kept as a short text between the page-setup and print dialogs
// for the rest of the run, e.g. "page=A4;orientation=portrait;units=mm;margins=20,20,20,20". A paper size
// without a standard name is kept as its size in points ("page=500x700").

#include <QPageLayout>
#include <QString>

#include <optional>

class QPrinter;

QString EncodePageLayout(const QPageLayout &layout);

// Nothing when the text is empty or not one that EncodePageLayout makes.
std::optional<QPageLayout> DecodePageLayout(const QString &text);

// Gives the printer the layout that pageSetUp holds; an empty or unreadable text leaves the printer at the
// platform's defaults.
void ApplyPageSetUp(QPrinter &printer, const QString &pageSetUp);
