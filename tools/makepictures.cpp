// Draws the three pictures of the About and help windows: Splash.jpg, Formula.jpg and formula2.jpg.
// Run by scripts/make-pictures, which commits nothing itself: check the pictures, then commit them.
//
//     make_pictures <output folder>
//
// Each picture is drawn in points and written at two pixels per point, so it stays sharp on high-density
// screens; the program loads it back with a device pixel ratio of 2.
//
// The formulas are laid out by a small box model (rows, fractions, roots, scripts, stretchy brackets),
// enough for legible formulas without a typesetting system. They must show what the calculation code
// really computes: core/combiner.cpp for the combined mean, SEM and N, core/ratiostats.cpp for the ratio,
// product, sum and difference. FormulaText() in helpwindows/pictures.cpp gives screen readers the same
// formulas as text: a change here goes there too.

#include "core/version.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qreal kDensity = 2.0;  // pixels per point
constexpr int kJpegQuality = 95; // high: thin strokes of text and formulas blur at lower settings

const QColor kInk(0x10, 0x10, 0x10);
const QColor kMuted(0x45, 0x4c, 0x57);
const QColor kAccent(0x1f, 0x4e, 0x8c);

// ---------------------------------------------------------------------------------------------------------
// Box model. A node is laid out at a font size (pixels per em, in points) into a box measured from its
// baseline: width, ascent above it and descent below it, and a function that draws it with its baseline's
// left end at a given point.

struct Box
{
    qreal w = 0;
    qreal a = 0;
    qreal d = 0;
    std::function<void(QPainter &, QPointF)> draw = [](QPainter &, QPointF) {};
};

using Node = std::function<Box(qreal em)>;

enum class Face { Serif, SerifItalic, Sans, SansBold };

QFont FontFor(Face face, qreal em)
{
    const bool sans = face == Face::Sans || face == Face::SansBold;
    QFont font(sans ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Serif"));
    font.setPixelSize(qRound(em));
    font.setItalic(face == Face::SerifItalic);
    font.setBold(face == Face::SansBold);
    font.setHintingPreference(QFont::PreferNoHinting); // drawn at 2x: keep the shapes, not the pixel grid
    return font;
}

Node Text(const QString &text, Face face = Face::Serif, QColor colour = kInk)
{
    return [=](qreal em) {
        const QFont font = FontFor(face, em);
        const QFontMetricsF fm(font);
        const QRectF tight = fm.tightBoundingRect(text);
        Box box;
        // Italic letters lean past their advance; a little room keeps them off what follows.
        box.w = fm.horizontalAdvance(text) + (face == Face::SerifItalic ? 0.08 * em : 0.0);
        box.a = std::max(-tight.top(), fm.xHeight());
        box.d = std::max(tight.bottom(), 0.0);
        box.draw = [=](QPainter &p, QPointF at) {
            p.setFont(font);
            p.setPen(colour);
            p.drawText(at, text);
        };
        return box;
    };
}

Node Var(const QString &name)
{
    return Text(name, Face::SerifItalic);
}

Node Space(qreal ems)
{
    return [=](qreal em) {
        Box box;
        box.w = ems * em;
        return box;
    };
}

Node Row(std::vector<Node> parts)
{
    return [=](qreal em) {
        std::vector<Box> boxes;
        Box row;
        for (const auto &part : parts) {
            boxes.push_back(part(em));
            row.w += boxes.back().w;
            row.a = std::max(row.a, boxes.back().a);
            row.d = std::max(row.d, boxes.back().d);
        }
        row.draw = [boxes](QPainter &p, QPointF at) {
            for (const auto &box : boxes) {
                box.draw(p, at);
                at.rx() += box.w;
            }
        };
        return row;
    };
}

// A binary operator or relation with medium space around it.
Node Op(const QString &sign)
{
    return Row({Space(0.22), Text(sign), Space(0.22)});
}

Node Dot()
{
    return Row({Space(0.08), Text(QStringLiteral("·")), Space(0.08)});
}

// Scripts at 70 % of the base size; either may be empty.
Node Scripts(Node base, Node sup, Node sub)
{
    return [=](qreal em) {
        const Box b = base(em);
        const qreal small = 0.7 * em;
        const Box up = sup ? sup(small) : Box{};
        const Box down = sub ? sub(small) : Box{};
        const qreal raise = std::max(0.38 * em, b.a - 0.25 * em);
        const qreal drop = std::max(0.22 * em, b.d + 0.05 * em);
        Box box;
        box.w = b.w + std::max(up.w, down.w) + 0.04 * em;
        box.a = std::max(b.a, sup ? raise + up.a : 0.0);
        box.d = std::max(b.d, sub ? drop + down.d : 0.0);
        box.draw = [=](QPainter &p, QPointF at) {
            b.draw(p, at);
            if (sup)
                up.draw(p, at + QPointF(b.w + 0.02 * em, -raise));
            if (sub)
                down.draw(p, at + QPointF(b.w + 0.02 * em, drop));
        };
        return box;
    };
}

Node Sub(Node base, Node sub)
{
    return Scripts(std::move(base), nullptr, std::move(sub));
}
Node Sup(Node base, Node sup)
{
    return Scripts(std::move(base), std::move(sup), nullptr);
}

// Height of the fraction bar and the minus sign above the baseline.
qreal Axis(qreal em)
{
    return 0.3 * em;
}

Node Frac(Node num, Node den)
{
    return [=](qreal em) {
        const Box n = num(em);
        const Box d = den(em);
        const qreal gap = 0.16 * em;
        const qreal rule = 0.055 * em;
        const qreal axis = Axis(em);
        Box box;
        box.w = std::max(n.w, d.w) + 0.3 * em;
        box.a = axis + rule / 2 + gap + n.d + n.a;
        box.d = -axis + rule / 2 + gap + d.a + d.d;
        box.draw = [=](QPainter &p, QPointF at) {
            const qreal y = at.y() - axis;
            p.setPen(QPen(kInk, rule, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(at.x() + 0.08 * em, y), QPointF(at.x() + box.w - 0.08 * em, y));
            n.draw(p, QPointF(at.x() + (box.w - n.w) / 2, y - rule / 2 - gap - n.d));
            d.draw(p, QPointF(at.x() + (box.w - d.w) / 2, y + rule / 2 + gap + d.a));
        };
        return box;
    };
}

Node Sqrt(Node body)
{
    return [=](qreal em) {
        const Box b = body(em);
        const qreal pad = 0.14 * em;
        const qreal stroke = 0.06 * em;
        const qreal sign = 0.62 * em; // width of the radical sign before the body
        Box box;
        box.w = sign + b.w + 0.12 * em;
        box.a = b.a + pad + stroke;
        box.d = b.d + 0.06 * em;
        box.draw = [=](QPainter &p, QPointF at) {
            const qreal top = at.y() - b.a - pad;
            const qreal bottom = at.y() + box.d;
            const qreal x = at.x() + 0.04 * em;
            QPainterPath path;
            path.moveTo(x, bottom - 0.42 * em);
            path.lineTo(x + 0.13 * em, bottom - 0.5 * em);
            path.lineTo(x + 0.3 * em, bottom);
            path.lineTo(at.x() + sign - 0.04 * em, top);
            path.lineTo(at.x() + box.w, top);
            p.setPen(QPen(kInk, stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            b.draw(p, QPointF(at.x() + sign + 0.04 * em, at.y()));
        };
        return box;
    };
}

enum class Fence { Paren, Bar };

// Brackets that grow with their contents; around one line of text the font's own glyphs look best.
Node Fenced(Node body, Fence fence = Fence::Paren)
{
    return [=](qreal em) {
        const Box b = body(em);
        if (fence == Fence::Paren && b.a + b.d <= 1.1 * em)
            return Row({Text(QStringLiteral("(")), [b](qreal) { return b; }, Text(QStringLiteral(")"))})(em);

        const qreal over = 0.1 * em;
        const qreal top = b.a + over;
        const qreal bottom = b.d + over;
        const qreal side = fence == Fence::Paren ? std::max(0.32 * em, 0.11 * (top + bottom)) : 0.22 * em;
        const qreal stroke = 0.06 * em;
        Box box;
        box.w = 2 * side + b.w;
        box.a = top;
        box.d = bottom;
        box.draw = [=](QPainter &p, QPointF at) {
            const qreal y0 = at.y() - top;
            const qreal y1 = at.y() + bottom;
            const qreal h = y1 - y0;
            p.setPen(QPen(kInk, stroke, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            const qreal left = at.x();
            const qreal right = at.x() + box.w;
            if (fence == Fence::Bar) {
                p.drawLine(QPointF(left + side / 2, y0), QPointF(left + side / 2, y1));
                p.drawLine(QPointF(right - side / 2, y0), QPointF(right - side / 2, y1));
            } else {
                QPainterPath open;
                open.moveTo(left + side * 0.8, y0);
                open.cubicTo(left + side * 0.1, y0 + h * 0.25, left + side * 0.1, y1 - h * 0.25,
                             left + side * 0.8, y1);
                QPainterPath close;
                close.moveTo(right - side * 0.8, y0);
                close.cubicTo(right - side * 0.1, y0 + h * 0.25, right - side * 0.1, y1 - h * 0.25,
                              right - side * 0.8, y1);
                p.drawPath(open);
                p.drawPath(close);
            }
            b.draw(p, QPointF(at.x() + side, at.y()));
        };
        return box;
    };
}

// Σ with its index k as a subscript: a sum over the entries of the dataset.
Node SumOverK()
{
    const Node sigma = [](qreal em) { return Text(QStringLiteral("Σ"))(1.25 * em); };
    return Row({Sub(sigma, Var(QStringLiteral("k"))), Space(0.1)});
}

// Lays a node out and draws it with its baseline's left end at `at`; returns the box for placing more.
Box Place(QPainter &p, const Node &node, qreal em, QPointF at)
{
    const Box box = node(em);
    box.draw(p, at);
    return box;
}

// ---------------------------------------------------------------------------------------------------------
// The pictures.

QImage Canvas(int w, int h)
{
    QImage image(qRound(w * kDensity), qRound(h * kDensity), QImage::Format_RGB32);
    image.setDevicePixelRatio(kDensity);
    image.fill(Qt::white);
    return image;
}

void Prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Symbols of the combining formulas: N, and n, mean and SEM of entry k.
Node N_()
{
    return Var(QStringLiteral("N"));
}
Node nk()
{
    return Sub(Var(QStringLiteral("n")), Var(QStringLiteral("k")));
}
Node meank()
{
    return Sub(Text(QStringLiteral("mean")), Var(QStringLiteral("k")));
}
Node SEMk2()
{
    return Scripts(Text(QStringLiteral("SEM")), Text(QStringLiteral("2")), Var(QStringLiteral("k")));
}

Node Prose(const QString &text)
{
    return Text(text, Face::Sans, kMuted);
}

// Combining means: N, the combined mean and the combined SEM from the entries of one dataset, in the form
// that core/combiner.cpp computes them (squares about each entry's mean plus squares of the entry means
// about the combined mean, which is the pooled sum of squares without its cancellation).
QImage FormulaPicture()
{
    QImage image = Canvas(468, 346);
    QPainter p(&image);
    Prepare(p);
    const qreal em = 17;
    const qreal proseEm = 12.5;
    const qreal left = 16;
    const qreal math = left + 10;
    const Node minus = Op(QStringLiteral("−"));
    const Node one = Text(QStringLiteral("1"));
    const Node two = Text(QStringLiteral("2"));
    const Node Q = Var(QStringLiteral("Q"));

    Place(p,
          Row({Prose(QStringLiteral("Entry ")), Var(QStringLiteral("k")),
               Prose(QStringLiteral(" of a dataset: ")), meank(), Op(QStringLiteral("±")),
               Sub(Text(QStringLiteral("SEM")), Var(QStringLiteral("k"))), Prose(QStringLiteral(" from ")),
               nk(), Prose(QStringLiteral(" values"))}),
          proseEm, QPointF(left, 24));

    Place(p, Row({N_(), Op(QStringLiteral("=")), SumOverK(), nk()}), em, QPointF(math, 68));

    Place(p,
          Row({Text(QStringLiteral("mean")), Op(QStringLiteral("=")),
               Frac(Row({SumOverK(), nk(), Dot(), meank()}), N_())}),
          em, QPointF(math, 124));

    Place(p,
          Row({Text(QStringLiteral("SEM")), Op(QStringLiteral("=")),
               Sqrt(Frac(Q, Row({N_(), Fenced(Row({N_(), minus, one}))})))}),
          em, QPointF(math, 196));

    const Box q = Place(p, Row({Q, Op(QStringLiteral("="))}), em, QPointF(math, 250));
    const qreal terms = math + q.w;
    const Box within = Place(p, Row({SumOverK(), nk(), Fenced(Row({nk(), minus, one})), Dot(), SEMk2()}), em,
                             QPointF(terms, 250));
    const Node plus = Op(QStringLiteral("+"));
    Place(p, plus, em, QPointF(terms - plus(em).w, 284)); // under the "="
    const Box between = Place(
        p,
        Row({SumOverK(), nk(), Dot(), Sup(Fenced(Row({meank(), minus, Text(QStringLiteral("mean"))})), two)}),
        em, QPointF(terms, 284));
    const qreal notes = terms + std::max(within.w, between.w) + 16;
    Place(p, Prose(QStringLiteral("within the entries")), proseEm - 1, QPointF(notes, 248));
    Place(p, Prose(QStringLiteral("between the entries")), proseEm - 1, QPointF(notes, 282));

    Place(p,
          Row({Prose(QStringLiteral("The same as pooling all ")), N_(),
               Prose(QStringLiteral(" values into one sample, where each"))}),
          proseEm, QPointF(left, 318));
    Place(p,
          Row({Prose(QStringLiteral("entry's SD is ")), Sqrt(Row({nk()})),
               Prose(QStringLiteral(" times its SEM."))}),
          proseEm, QPointF(left, 337));
    return image;
}

// Ratio, product, sum and difference: their SDs and SEMs as core/ratiostats.cpp computes them.
QImage Formula2Picture()
{
    QImage image = Canvas(468, 346);
    QPainter p(&image);
    Prepare(p);
    const qreal em = 15;
    const qreal proseEm = 12;
    const qreal left = 16;
    const qreal math = left + 8;

    const Node X = Var(QStringLiteral("X"));
    const Node Y = Var(QStringLiteral("Y"));
    const Node two = Text(QStringLiteral("2"));
    const Node one = Text(QStringLiteral("1"));
    const Node eq = Op(QStringLiteral("="));
    const Node plus = Op(QStringLiteral("+"));
    const Node minus = Op(QStringLiteral("−"));
    // Symbols of variable x or y, subscripted with its mean's letter: n_X, V_X, SEM_X, SEM_X squared.
    const auto n = [](const QString &v) { return Sub(Var(QStringLiteral("n")), Var(v)); };
    const auto V = [](const QString &v) { return Sub(Var(QStringLiteral("V")), Var(v)); };
    const auto SEM = [](const QString &v) { return Sub(Text(QStringLiteral("SEM")), Var(v)); };
    const auto SEM2 = [&](const QString &v) { return Scripts(Text(QStringLiteral("SEM")), two, Var(v)); };
    const auto SD = [&](Node a, const QString &op, Node b) {
        return Row({Text(QStringLiteral("SD")), Fenced(Row({a, Text(op), b}))});
    };
    const QString x = QStringLiteral("X");
    const QString y = QStringLiteral("Y");

    Place(p,
          Row({Prose(QStringLiteral("x: mean ")), X, Prose(QStringLiteral(", ")), SEM(x),
               Prose(QStringLiteral(", ")), n(x), Prose(QStringLiteral(" values;   y: mean ")), Y,
               Prose(QStringLiteral(", ")), SEM(y), Prose(QStringLiteral(", ")), n(y),
               Prose(QStringLiteral(" values"))}),
          proseEm, QPointF(left, 20));

    // The squared SDs of x and y.
    const Box vx = Place(p, Row({V(x), eq, SEM2(x), Dot(), n(x)}), em, QPointF(math, 54));
    const Box vy = Place(p, Row({V(y), eq, SEM2(y), Dot(), n(y)}), em, QPointF(math + vx.w + 28, 54));
    Place(p, Prose(QStringLiteral("(squared SDs)")), proseEm, QPointF(math + vx.w + 28 + vy.w + 18, 53));

    Place(p,
          Row({SD(X, QStringLiteral("/"), Y), eq,
               Frac(Sqrt(Row({Frac(Sup(X, two), Sup(Y, two)), Dot(), V(y), plus, V(x)})),
                    Fenced(Y, Fence::Bar))}),
          em, QPointF(math, 130));

    Place(
        p,
        Row({SD(X, QStringLiteral("·"), Y), eq,
             Sqrt(Row({Sup(X, two), Dot(), V(y), plus, Sup(Y, two), Dot(), V(x), plus, V(x), Dot(), V(y)}))}),
        em, QPointF(math, 190));

    Place(p, Row({SD(X, QStringLiteral("+"), Y), eq, SD(X, QStringLiteral("−"), Y)}), em, QPointF(math, 230));
    const Node spread =
        Row({SEM2(x), Fenced(Row({n(x), minus, one})), plus, SEM2(y), Fenced(Row({n(y), minus, one}))});
    Place(p,
          Row({eq,
               Sqrt(Row({Fenced(spread), Dot(), Frac(Row({n(x), plus, n(y)}), Row({n(x), Dot(), n(y)}))}))}),
          em, QPointF(math + 40, 270));

    const Box sem = Place(p,
                          Row({Text(QStringLiteral("SEM")), eq,
                               Frac(Text(QStringLiteral("SD")), Sqrt(Row({n(x), plus, n(y), minus, two})))}),
                          em, QPointF(math, 322));
    Place(p, Prose(QStringLiteral("for each of the four")), proseEm, QPointF(math + sem.w + 16, 322));
    return image;
}

// The About picture: the program's name and version over a small drawing of means with error bars
// merging into one.
QImage SplashPicture()
{
    QImage image = Canvas(200, 118);
    QPainter p(&image);
    Prepare(p);

    QLinearGradient sky(0, 0, 0, 118);
    sky.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    sky.setColorAt(1, QColor(0xdc, 0xe6, 0xf2));
    p.fillRect(QRectF(0, 0, 200, 118), sky);

    // Three entries (mean ± SEM) and, bolder, the combined value between them.
    const struct
    {
        qreal x, mean, sem;
    } entries[] = {{140, 52, 13}, {152, 40, 9}, {164, 47, 11}};
    p.setPen(QPen(kMuted, 1.2, Qt::SolidLine, Qt::RoundCap));
    for (const auto &e : entries) {
        p.drawLine(QPointF(e.x, e.mean - e.sem), QPointF(e.x, e.mean + e.sem));
        p.drawLine(QPointF(e.x - 3, e.mean - e.sem), QPointF(e.x + 3, e.mean - e.sem));
        p.drawLine(QPointF(e.x - 3, e.mean + e.sem), QPointF(e.x + 3, e.mean + e.sem));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(e.x, e.mean), 2.6, 2.6);
    }
    p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
    const qreal cx = 184, cm = 46, cs = 6;
    p.drawLine(QPointF(cx, cm - cs), QPointF(cx, cm + cs));
    p.drawLine(QPointF(cx - 4, cm - cs), QPointF(cx + 4, cm - cs));
    p.drawLine(QPointF(cx - 4, cm + cs), QPointF(cx + 4, cm + cs));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(cx, cm), 3.2, 3.2);
    p.setPen(QPen(kMuted, 0.8));
    p.drawLine(QPointF(133, 72), QPointF(191, 72)); // baseline of the little chart

    Place(p, Text(QStringLiteral("Tarvane"), Face::SansBold, kAccent), 24, QPointF(12, 48));
    Place(p, Text(QString::fromLatin1(core::kVersionLabel), Face::Sans, kInk), 11, QPointF(13, 66));
    Place(p, Text(QStringLiteral("A calculator for mean ± SEM"), Face::Sans, kMuted), 9.5, QPointF(13, 100));
    return image;
}

bool Save(const QImage &image, const QDir &folder, const QString &fileName, QTextStream &err)
{
    const QString path = folder.filePath(fileName);
    if (image.save(path, "JPG", kJpegQuality))
        return true;
    err << "make_pictures: cannot write " << path << " (is the JPEG image plugin installed?)\n";
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        err << "usage: make_pictures <output folder>\n";
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.exists()) {
        err << "make_pictures: no folder " << args.at(1) << "\n";
        return 2;
    }
    bool ok = Save(SplashPicture(), folder, QStringLiteral("Splash.jpg"), err);
    ok = Save(FormulaPicture(), folder, QStringLiteral("Formula.jpg"), err) && ok;
    ok = Save(Formula2Picture(), folder, QStringLiteral("formula2.jpg"), err) && ok;
    return ok ? 0 : 1;
}
