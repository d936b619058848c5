#include "docs/pictures.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <map>
#include <utility>

namespace {

constexpr qreal kPictureDensity = 2.0; // pixels per point in the picture files

QString &Root()
{
    static QString root = QStringLiteral(":/pictures/");
    return root;
}

// Keyed by the full path, so a picture from one root never stands in for a file under another. A node-based
// map, because Picture() hands out references that must outlive later insertions.
std::map<QString, QPixmap> &Loaded()
{
    static std::map<QString, QPixmap> loaded;
    return loaded;
}

} // namespace

const QPixmap &Picture(const QString &fileName)
{
    static const QPixmap none;
    const QString path = Root() + fileName;
    auto &loaded = Loaded();
    if (const auto it = loaded.find(path); it != loaded.end())
        return it->second;

    // Read as an image rather than with QPixmap::load(), which would keep a second copy in QPixmapCache.
    QImage image(path);
    if (image.isNull())
        return none; // not kept: the next use tries again
    image.setDevicePixelRatio(kPictureDensity);
    return loaded.emplace(path, QPixmap::fromImage(std::move(image))).first->second;
}

void SetPictureRoot(const QString &root)
{
    Root() = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

QString PictureRoot()
{
    return Root();
}
