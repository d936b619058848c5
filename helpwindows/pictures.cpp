#include "helpwindows/pictures.h"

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

// One formula a line, in the pictures' order and symbols; sums, roots and products in words where a screen
// reader would otherwise spell out a sign. Keep them in step with the pictures.
// clang-format off
QString FormulaText(const QString &fileName)
{
    if (fileName == QLatin1String("Formula.jpg")) {
        return QStringLiteral(
            "Entry k of a dataset: mean_k ± SEM_k from n_k values.\n"
            "N = sum over k of n_k\n"
            "mean = (sum over k of n_k × mean_k) / N\n"
            "SEM = square root of (Q / (N × (N − 1)))\n"
            "Q = sum over k of n_k × (n_k − 1) × SEM_k², within the entries, plus sum over k of n_k × (mean_k − mean)², between the entries\n"
            "The same as pooling all N values into one sample, where each entry's SD is the square root of n_k times its SEM.");
    }
    if (fileName == QLatin1String("formula2.jpg")) {
        return QStringLiteral(
            "x: mean X, SEM_X, n_X values; y: mean Y, SEM_Y, n_Y values.\n"
            "V_X = SEM_X² × n_X and V_Y = SEM_Y² × n_Y, the squared SDs\n"
            "SD(X/Y) = (square root of (X² / Y² × V_Y + V_X)) / |Y|\n"
            "SD(X×Y) = square root of (X² × V_Y + Y² × V_X + V_X × V_Y)\n"
            "SD(X+Y) = SD(X−Y) = square root of ((SEM_X² × (n_X − 1) + SEM_Y² × (n_Y − 1)) × (n_X + n_Y) / (n_X × n_Y))\n"
            "SEM = SD / square root of (n_X + n_Y − 2), for each of the four");
    }
    return {};
}
// clang-format on

void SetPictureRoot(const QString &root)
{
    Root() = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

QString PictureRoot()
{
    return Root();
}
