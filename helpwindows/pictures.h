#pragma once

// The three pictures of the About and help windows, loaded from the application's resources by file name
// ("Splash.jpg", "Formula.jpg", "formula2.jpg"). A picture is loaded when first asked for and then kept for
// the rest of the run, so every later window gets the very same pixmap. A failed load is not kept: the
// caller gets a null pixmap and the next request tries the file again.
//
// The files are drawn at twice their size in points, so each comes back with a device pixel ratio of 2
// and fills its well (or the About window) exactly while staying sharp on high-density screens.

class QPixmap;
class QString;

const QPixmap &Picture(const QString &fileName);

// What a formula picture shows, as text, for those who cannot see it: "Formula.jpg" and "formula2.jpg"; empty
// for any other file. One formula a line, as tools/makepictures.cpp draws them.
QString FormulaText(const QString &fileName);

// Where the files are looked for, ":/pictures/" unless changed. Tests point it at a folder of their own to
// make a picture missing; pictures already loaded from another root stay loaded.
void SetPictureRoot(const QString &root);
QString PictureRoot();
