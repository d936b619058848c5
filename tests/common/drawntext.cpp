/*
 * Collects the text runs a widget paints by rendering it onto a paint device whose engine records
 * instead of drawing. DrawnTexts builds a RecordingDevice that reports the widget's own size and
 * metrics, then calls QWidget::render on it. The painter takes the device's engine, reports state
 * changes through updateState and hands each run of text to drawTextItem. The engine keeps the
 * latest transform and clip from those changes and stores each run with them, so recorded
 * rectangles are in widget coordinates. The list is read back from the device once rendering
 * returns.
 */
#include "common/drawntext.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <QWidget>

namespace {

// Claims every feature, so that the painter hands it text as text instead of outlines, and keeps the runs.
class RecordingEngine : public QPaintEngine
{
public:
    // m_whole is the widget's rectangle at the origin. It stands in as the clip when none is set,
    // and it bounds every recorded clip.
    explicit RecordingEngine(QSize size) : QPaintEngine(QPaintEngine::AllFeatures), m_whole(QPointF(), size)
    {
    }

    // Returning true lets QPainter::begin succeed; a false here would stop painting before any
    // text reached the engine.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only text is kept; the rest is drawn nowhere.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}

    // The painter reports only what changed, so each member is updated only when its dirty flag is
    // set and otherwise keeps its value from an earlier call.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() &
            (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipEnabled)) {
            const QPainter *p = painter();
            // The painter's clip path is in logical coordinates, so it is mapped through the
            // painter's transform and reduced to its bounding box. With clipping off, the whole
            // widget is the clip.
            m_clip = p->hasClipping() ? p->transform().map(p->clipPath()).boundingRect() : m_whole;
        }
    }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // The box is built from the baseline point: its top is the ascent above it, and its height
        // is ascent plus descent. For example, at (10, 20) with ascent 12, descent 3 and width 40,
        // it is (10, 8, 40, 15) before the transform.
        const QRectF run(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // The last known transform moves the box into widget coordinates. The clip is cut to the
        // widget's rectangle, so a clip reaching outside it records only what can show.
        texts.append({item.text(), m_transform.mapRect(run), m_clip.intersected(m_whole)});
    }

    QList<DrawnText> texts;

private:
    QRectF m_whole;
    QTransform m_transform;
    // This default member initializer reads m_whole, which works because m_whole is declared first
    // and so is initialised first.
    QRectF m_clip = m_whole;
};

class RecordingDevice : public QPaintDevice
{
public:
    // The engine takes the widget's size once, here; resizing the widget later does not change the
    // engine's whole rectangle.
    explicit RecordingDevice(const QWidget *widget) : m_widget(widget), m_engine(widget->size()) {}

    // paintEngine is const in QPaintDevice, yet the painter changes the engine's state, which is
    // why m_engine is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<DrawnText> texts() const { return m_engine.texts; }

protected:
    // Returns the widget's own metrics, so fonts and DPI resolve as they would on screen. The
    // device pixel ratio is fixed at 1, so recorded rectangles need no scaling. Any metric not
    // listed gives 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a ratio of 1, the scaled ratio is just the scale factor itself.
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmNumColors:
            return m_widget->colorCount();
        case PdmDepth:
            return m_widget->depth();
        case PdmDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
            return m_widget->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget->physicalDpiY();
        }
        return 0;
    }

private:
    const QWidget *m_widget;
    mutable RecordingEngine m_engine;
};

} // namespace

// The device lives only in this call, so the runs are copied out before it and its engine are
// destroyed.
QList<DrawnText> DrawnTexts(QWidget *widget)
{
    RecordingDevice device(widget);
    widget->render(&device);
    return device.texts();
}
