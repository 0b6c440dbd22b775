// The two ways a device context draws: straight into an image's memory, or through
// QPainter. Both batch runs of calls with one pen (a polyline, a batch of markers) and
// draw them once something else comes; neither buffer grows with the data.

#include "platform/qt/Drawing.hpp"

#include "platform/Gdi.hpp"
#include "platform/qt/ImageRaster.hpp"
#include "platform/qt/RasterQueue.hpp"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <optional>

namespace platform {

namespace {

bool Dashed(const GdiObject& pen) { return pen.Style == PS_DASH; }
bool OnePixelSolid(const GdiObject& pen) { return !Dashed(pen) && pen.Width <= 1; }
bool SamePen(const GdiObject& a, const GdiObject& b)
{
    return a.Style == b.Style && a.Width == b.Width && a.Color == b.Color;
}

QPen QtPen(const GdiObject& pen)
{
    // Width 0 and 1 are both the one-unit cosmetic pen: one device pixel on every device.
    const int width = pen.Width > 1 ? pen.Width : 0;
    return QPen(QColor(GetRValue(pen.Color), GetGValue(pen.Color), GetBValue(pen.Color)), width,
        Dashed(pen) ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

uint32_t Pixel(const GdiObject& pen)
{
    return 0xFF000000u | (uint32_t(GetRValue(pen.Color)) << 16) | (uint32_t(GetGValue(pen.Color)) << 8)
        | GetBValue(pen.Color);
}

constexpr uint32_t WhitePixel = 0xFFFFFFFFu;

// Markers of one pen waiting to be drawn, at most `capacity` (RepeatFilter::BatchSize
// at most).
class MarkerBatch {
public:
    explicit MarkerBatch(std::size_t capacity = RepeatFilter::BatchSize)
        : Capacity(capacity)
    {
    }
    bool Empty() const { return Count == 0; }
    bool Full() const { return Count == Capacity; }
    const GdiObject& Pen() const { return BatchPen; }
    // Starts the batch with `pen` when it is empty; takes its memory the first time.
    void Add(const GdiObject& pen, const MarkerRect& marker)
    {
        if (Items == nullptr) {
            BeforeDrawAllocation();
            auto items = std::make_unique<MarkerRect[]>(Capacity);
            BeforeDrawAllocation();
            Keep = std::make_unique<bool[]>(Capacity);
            Items = std::move(items);
        }
        if (Count == 0) {
            BatchPen = pen;
        } else if (Items[Count - 1] == marker) {
            return;  // the one before is dropped for this one, and nothing lies between them
        }
        Items[Count++] = marker;
    }
    // Calls draw(marker) for each marker that no later one repeats, in order, and
    // empties the batch (first, so a failing draw leaves it empty).
    template <typename Draw>
    void Take(RepeatFilter& filter, Draw draw)
    {
        const std::size_t count = Count;
        Count = 0;
        if (count == 0)
            return;
        filter.KeepLast(Items.get(), count, Keep.get());
        for (std::size_t i = 0; i < count; ++i)
            if (Keep[i])
                draw(Items[i]);
    }
    void Drop() { Count = 0; }

private:
    std::size_t Capacity;
    std::unique_ptr<MarkerRect[]> Items;
    std::unique_ptr<bool[]> Keep;
    std::size_t Count = 0;
    GdiObject BatchPen;
};

// Adds a marker to the batch of its pen: the batch of another pen, or one that a MoveTo or
// a new pen broke, is drawn first, and a full one at once. Its first marker ends the
// filter's run of segments.
template <typename Draw>
void QueueMarker(MarkerBatch& markers, RepeatFilter& filter, bool& broken, const GdiObject& pen,
                 const MarkerRect& marker, Draw drawMarkers)
{
    if (!markers.Empty() && (broken || !SamePen(pen, markers.Pen())))
        drawMarkers();
    if (!filter.Reserved())
        filter.Reserve();
    if (markers.Empty())
        filter.EndRun();  // markers end a run of segments
    broken = false;
    markers.Add(pen, marker);
    if (markers.Full())
        drawMarkers();
}

// Everything through QPainter: a polyline of one pen drawn in chunks of ChunkPoints
// points, split where a solid pen repeats a segment; markers drawn with drawRect.
class PainterDrawing final : public Drawing {
public:
    explicit PainterDrawing(QPainter& painter)
        : Painter(painter)
    {
    }

    static constexpr int ChunkPoints = 1 << 16;

    bool Pending() const { return Count > 0 || !Markers.Empty(); }

    void Line(const GdiObject& pen, QPoint from, QPoint to) override
    {
        DrawMarkers();
        if (Count == 0 || Broken || !SamePen(pen, LinePen)) {
            DrawLine();
            Start(pen, from);
        }
        // A dashed pen's pattern runs on along the polyline: leaving a segment out would
        // move every dash after it, so its segments are all drawn.
        if (!Dashed(pen) && from != to) {
            if (!Filter.Reserved())
                Filter.Reserve();
            if (Filter.Repeats(from.x(), from.y(), to.x(), to.y())) {
                // Drawn before in this run: the polyline ends here and the next starts at `to`.
                DrawLine();
                Start(pen, to);
                return;
            }
        }
        Points[Count++] = to;
        if (Count == ChunkPoints) {
            DrawLine();
            Start(pen, to);
        }
    }

    void Marker(const GdiObject& pen, const MarkerRect& marker) override
    {
        DrawLine();
        QueueMarker(Markers, Filter, Broken, pen, marker, [this] { DrawMarkers(); });
    }

    void Text(QPoint at, const QString& text) override
    {
        Flush();
        Filter.EndRun();
        Painter.setPen(Qt::black);
        OnPainter.reset();
        Painter.setBackgroundMode(Qt::OpaqueMode);
        Painter.drawText(QPoint(at.x(), at.y() + Painter.fontMetrics().ascent()), text);
        Painter.setBackgroundMode(Qt::TransparentMode);
    }

    void Moved() override { Broken = true; }

    // A vector file or a printer keeps each point in its polyline, and a dashed pen's
    // polylines are cut by the count of their points.
    bool RepeatsChangeNothing(const GdiObject&) const override { return false; }

    void PenChanged() override
    {
        Broken = true;
        Filter.EndRun();
    }

    void Flush() override
    {
        DrawLine();
        DrawMarkers();
    }

    void Drop() override
    {
        Count = 0;
        Markers.Drop();
    }

private:
    void Start(const GdiObject& pen, QPoint from)
    {
        if (Points == nullptr) {
            BeforeDrawAllocation();
            Points = std::make_unique<QPoint[]>(ChunkPoints);
        }
        LinePen = pen;
        Points[0] = from;
        Count = 1;
        Broken = false;
    }

    void DrawLine()
    {
        const int count = Count;
        Count = 0;
        if (count < 2)
            return;
        Use(LinePen);
        Painter.drawPolyline(Points.get(), count);
    }

    void DrawMarkers()
    {
        if (Markers.Empty())
            return;
        Use(Markers.Pen());
        // The outline of a cosmetic pen lies on l..l+w, so w = r-l-1 keeps it inside l..r-1.
        Markers.Take(Filter, [this](const MarkerRect& m) {
            Painter.drawRect(QRect(m.Left, m.Top, m.Right - m.Left - 1, m.Bottom - m.Top - 1));
        });
    }

    void Use(const GdiObject& pen)
    {
        if (!OnPainter || !SamePen(*OnPainter, pen)) {
            Painter.setPen(QtPen(pen));
            OnPainter = pen;
        }
    }

    QPainter& Painter;
    std::optional<GdiObject> OnPainter;  // the pen last put on the painter
    RepeatFilter Filter;
    std::unique_ptr<QPoint[]> Points;  // the polyline under way, ChunkPoints long
    int Count = 0;
    GdiObject LinePen;
    bool Broken = false;  // a MoveTo or a new pen since the last call
    MarkerBatch Markers;
};

// Straight into a 32-bit image: one-pixel solid lines by the Bresenham walk, markers as
// outlined fills; dashed pens, wide pens and text go to QPainter on the same image, in
// call order. Where the image is large and the process may use more than one CPU, the
// lines and markers go through a RasterQueue, drawn by several threads whenever it is
// full and before anything goes to QPainter, which also leave out the repeats there;
// elsewhere each is drawn as it comes.
class RasterDrawing final : public Drawing {
public:
    RasterDrawing(QImage& image, QPainter& painter)
        : Raster(reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height())
        , Queue(Raster, reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height())
        , Queued(Queue.Pays())
        , Painted(painter)
    {
    }

    void Line(const GdiObject& pen, QPoint from, QPoint to) override
    {
        // Called once a point: kept short, all else out of line.
        if (&pen == RunPen && Queued) {
            Queue.Line(from.x(), from.y(), to.x(), to.y(), RunColour);
            return;
        }
        SlowLine(pen, from, to);
    }

    void Marker(const GdiObject& pen, const MarkerRect& marker) override
    {
        if (&pen == MarkerPen && Queued) {
            // The run of markers under way goes on, with nothing in between; the bands
            // leave out what a later marker repeats, on their threads.
            if (!(marker == LastQueued)) {
                Queue.Marker(marker.Left, marker.Top, marker.Right, marker.Bottom, MarkerColour);
                LastQueued = marker;
            }
            return;
        }
        SlowMarker(pen, marker);
    }

    // The calls one by one until a queued run is under way, then the rest at once.
    void Lines(const GdiObject& pen, QPoint from, const POINT* to, std::size_t count) override
    {
        std::size_t i = 0;
        for (; i < count && !(&pen == RunPen && Queued); ++i) {
            const QPoint next(to[i].X, to[i].Y);
            SlowLine(pen, from, next);
            from = next;
        }
        if (i < count)
            Queue.Lines(from.x(), from.y(), to + i, count - i, RunColour);
    }

    void MarkersAround(const GdiObject& pen, const POINT* at, std::size_t count, int halfWidth, int halfHeight) override
    {
        std::size_t i = 0;
        for (; i < count && !(&pen == MarkerPen && Queued); ++i)
            SlowMarker(pen, { at[i].X - halfWidth, at[i].Y - halfHeight, at[i].X + halfWidth, at[i].Y + halfHeight });
        if (i < count)
            Queue.Markers(at + i, count - i, halfWidth, halfHeight, MarkerColour, LastQueued);
    }

    void Text(QPoint at, const QString& text) override
    {
        RunPen = nullptr;
        DrawMarkers();
        DrawQueue();
        Filter.EndRun();
        Painted.Text(at, text);
    }

    void Moved() override { Painted.Moved(); }

    // A one-pixel solid line from a point to itself sets no pixel, and a marker drawn
    // again over its own pixels changes none of them.
    bool RepeatsChangeNothing(const GdiObject& pen) const override { return OnePixelSolid(pen); }

    void PenChanged() override
    {
        RunPen = nullptr;
        MarkerPen = nullptr;
        Broken = true;
        Filter.EndRun();
        Queue.EndRun();
        Painted.PenChanged();
    }

    void Flush() override
    {
        DrawMarkers();
        DrawQueue();
        Painted.Flush();
    }

    void Drop() override
    {
        Markers.Drop();
        MarkerPen = nullptr;
        Queue.Drop();
        Painted.Drop();
    }

private:
    // Line and Marker in every case but a queued run that goes on.
    [[gnu::noinline]] void SlowLine(const GdiObject& pen, QPoint from, QPoint to)
    {
        if (&pen != RunPen && !StartRun(pen, from, to))
            return;
        if (Queued) {
            Queue.Line(from.x(), from.y(), to.x(), to.y(), RunColour);
            return;
        }
        if (RepeatFilter::WorthLookingUp(from.x(), from.y(), to.x(), to.y())
            && Filter.Repeats(from.x(), from.y(), to.x(), to.y()))
            return;
        Raster.Line(from.x(), from.y(), to.x(), to.y(), RunColour);
    }

    [[gnu::noinline]] void SlowMarker(const GdiObject& pen, const MarkerRect& marker)
    {
        if (&pen == MarkerPen) {
            // The batch under way goes on, with nothing in between.
            Markers.Add(pen, marker);
            if (Markers.Full())
                DrawMarkers();
            return;
        }
        StartMarkers(pen, marker);
    }

    // A line in another pen than the run's: a dashed or wide one goes to QPainter (false);
    // a solid one starts a run, with what came before drawn first (true). Kept out of
    // Line, which runs once a point.
    [[gnu::noinline]] bool StartRun(const GdiObject& pen, QPoint from, QPoint to)
    {
        if (!OnePixelSolid(pen)) {
            DrawMarkers();
            DrawQueue();
            Painted.Line(pen, from, to);
            return false;
        }
        if (Painted.Pending())
            Painted.Flush();
        DrawMarkers();
        // Through the queue, the bands filter on their threads.
        if (Queued && !Queue.Reserved())
            Queue.Reserve();
        if (!Queued && !Filter.Reserved())
            Filter.Reserve();
        RunPen = &pen;
        RunColour = Pixel(pen);
        return true;
    }

    // A marker in another pen than the batch's, or after something else: a dashed or
    // wide one goes to QPainter; a solid one joins or starts a batch. Kept out of Marker,
    // which runs once a point.
    [[gnu::noinline]] void StartMarkers(const GdiObject& pen, const MarkerRect& marker)
    {
        RunPen = nullptr;
        if (!OnePixelSolid(pen)) {
            DrawMarkers();
            DrawQueue();
            Painted.Marker(pen, marker);
            return;
        }
        if (Painted.Pending())
            Painted.Flush();
        if (Queued) {
            // Straight to the queue, as a run of its own.
            if (!Queue.Reserved())
                Queue.Reserve();
            Queue.EndRun();
            Broken = false;
            MarkerColour = Pixel(pen);
            Queue.Marker(marker.Left, marker.Top, marker.Right, marker.Bottom, MarkerColour);
            LastQueued = marker;
            MarkerPen = &pen;
            return;
        }
        QueueMarker(Markers, Filter, Broken, pen, marker, [this] { DrawMarkers(); });
        if (!Markers.Empty())
            MarkerPen = &pen;
    }

    void DrawMarkers()
    {
        MarkerPen = nullptr;
        if (Markers.Empty())
            return;
        const uint32_t pen = Pixel(Markers.Pen());
        if (Queued) {
            if (!Queue.Reserved())
                Queue.Reserve();
            Markers.Take(Filter, [this, pen](const MarkerRect& m) { Queue.Marker(m.Left, m.Top, m.Right, m.Bottom, pen); });
            return;
        }
        Markers.Take(Filter, [this, pen](const MarkerRect& m) {
            Raster.Marker(m.Left, m.Top, m.Right, m.Bottom, pen, WhitePixel);
        });
    }

    // Draws the queued lines and markers: before QPainter draws on the image, and at the end.
    void DrawQueue()
    {
        if (Queued)
            Queue.Flush();
    }

    ImageRaster Raster;
    RasterQueue Queue;
    const bool Queued;  // lines and markers go through Queue
    PainterDrawing Painted;  // dashes, wide pens and text
    RepeatFilter Filter;
    // In pixels a marker drawn again over its own copy changes nothing, so how many repeats
    // are left out only saves time: a batch that stays in the nearest caches saves most.
    MarkerBatch Markers { std::size_t(1) << 12 };
    bool Broken = false;  // a new pen since the last marker
    // The pen of the run of solid lines under way, nothing else pending; null otherwise.
    const GdiObject* RunPen = nullptr;
    // The pen of the batch of markers under way, nothing else since; null otherwise.
    const GdiObject* MarkerPen = nullptr;
    uint32_t RunColour = 0;
    // Queued markers: the colour of MarkerPen's run and its last marker.
    uint32_t MarkerColour = 0;
    MarkerRect LastQueued {};
};

// Whether `device` is an image whose pixels RasterDrawing can write: 32 bits, one
// device pixel per unit, painted by the raster engine.
QImage* DirectImage(QPaintDevice* device, QPainter& painter)
{
    if (device->devType() != QInternal::Image || painter.paintEngine() == nullptr
        || painter.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    const bool opaque32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
    return opaque32 && image->devicePixelRatio() == 1.0 ? image : nullptr;
}

}  // namespace

std::unique_ptr<Drawing> Drawing::For(QPaintDevice* device, QPainter& painter)
{
    if (QImage* image = DirectImage(device, painter))
        return std::make_unique<RasterDrawing>(*image, painter);
    return std::make_unique<PainterDrawing>(painter);
}

}  // namespace platform
