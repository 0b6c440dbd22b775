// Drawing one data set of 1,000,000 (and 10,000,000) points in "BOTH" into a 1920 x 1080
// image through the whole path (DrawGraph, the platform calls, the Qt device context): what
// a repaint of a window of that size costs, since the window draws into an image of its
// own the same way. Against a baseline
// that draws the same mapped points straight with QPainter: one polyline and one batch
// of rectangles. Also the whole `plotrax --export out.png --size 1920x1080` process on a
// data file of that many points.
//
// RandomY350 draws 10,000,000 points with x = 0, 1, 2... and random y in "BOTH" into a
// 350 x 350 image, the window's first size: nearly every segment is a long vertical one.
//
// ResizeWindow is what a user waits for when resizing the window: a real window of the
// backend (offscreen), about 1920 x 1080, with the data set in it, is given a new size,
// and the time runs until the event loop has delivered the paint that shows the finished
// picture of the new size. Counters: the median and the longest of those times (the
// event loop is held for that long).

#include "data/PlotRecord.hpp"
#include "platform/Headless.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "plot/DrawGraph.hpp"
#include "plot/PlotFrame.hpp"
#include "resources/PlotraxResources.hpp"

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRect>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int PointCount = 1'000'000;
constexpr int Width = 1920;
constexpr int Height = 1080;

// Y of point i: a slow wave with a fast ripple on it, in thousandths.
int64_t Milli(int i)
{
    double y = 400.0 * std::sin(i * 0.00002) + 50.0 * std::sin(i * 0.013);
    return int64_t(std::lround(y * 1000.0));
}

// One data set as a file of these points would load: X = 0, 1, 2..., the bounds padded by
// a tenth of their range on each side.
data::PlotRecord& Record(int PointCount = 1'000'000)
{
    static std::map<int, std::unique_ptr<data::PlotRecord>> records;
    std::unique_ptr<data::PlotRecord>& record = records[PointCount];
    if (record == nullptr) record = [PointCount] {
        auto r = std::make_unique<data::PlotRecord>();
        data::Points points;
        points.reserve(PointCount);
        int64_t low = Milli(0), high = Milli(0);
        for (int i = 0; i < PointCount; ++i) {
            int64_t y = Milli(i);
            low = std::min(low, y);
            high = std::max(high, y);
            points.push_back({ real::Real::FromInt(i), real::Real::NearestRatio(y, 1000) });
        }
        int64_t padX = (PointCount - 1) / 10;
        int64_t padY = (high - low) / 10;
        r->WorldBounds.XMin = real::Real::FromInt(-padX);
        r->WorldBounds.XMax = real::Real::FromInt(PointCount - 1 + padX);
        r->WorldBounds.YMin = real::Real::NearestRatio(low - padY, 1000);
        r->WorldBounds.YMax = real::Real::NearestRatio(high + padY, 1000);
        (void)r->DataSets.Append(std::make_unique<data::DataSet>(std::move(points), "RED", "BOTH", "wave.txt"));
        return r;
    }();
    return *record;
}

void DrawGraphBoth(benchmark::State& state)
{
    const int PointCount = int(state.range(0));
    data::PlotRecord& record = Record(PointCount);
    std::vector<std::uint32_t> pixels(std::size_t(Width) * Height);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
        platform::HDC dc = platform::CreatePixelDC(pixels.data(), Width, Height);
        plot::DrawGraphInArea(dc, record, { 0, 0, Width, Height });
        platform::DeleteDC(dc);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * PointCount);
}
BENCHMARK(DrawGraphBoth)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// 10,000,000 points as a file of x = i and random y in 0..1000 loads: the bounds padded
// by a tenth of their range.
data::PlotRecord& RandomRecord()
{
    static std::unique_ptr<data::PlotRecord> record;
    if (record == nullptr) {
        constexpr int Count = 10'000'000;
        record = std::make_unique<data::PlotRecord>();
        data::Points points;
        points.reserve(Count);
        uint64_t seed = 88172645463325252ull;
        for (int i = 0; i < Count; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            points.push_back({ real::Real::FromInt(i), real::Real::NearestRatio(int64_t(seed % 1'000'000), 1000) });
        }
        record->WorldBounds.XMin = real::Real::FromInt(-(Count - 1) / 10);
        record->WorldBounds.XMax = real::Real::FromInt(Count - 1 + (Count - 1) / 10);
        record->WorldBounds.YMin = real::Real::FromInt(-100);
        record->WorldBounds.YMax = real::Real::FromInt(1100);
        (void)record->DataSets.Append(std::make_unique<data::DataSet>(std::move(points), "RED", "BOTH", "random.txt"));
    }
    return *record;
}

void RandomY350(benchmark::State& state)
{
    data::PlotRecord& record = RandomRecord();
    constexpr int Side = 350;
    std::vector<std::uint32_t> pixels(std::size_t(Side) * Side);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xffffffffu);
        platform::HDC dc = platform::CreatePixelDC(pixels.data(), Side, Side);
        plot::DrawGraphInArea(dc, record, { 0, 0, Side, Side });
        platform::DeleteDC(dc);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(RandomY350)->Unit(benchmark::kMillisecond)->UseRealTime();

void BaselineQPainter(benchmark::State& state)
{
    data::PlotRecord& record = Record();
    plot::PlotFrame frame(record, nullptr, { 0, 0, Width, Height });
    frame.FrameRect = { plot::PlotFrame::PercentOf(12, Width), plot::PlotFrame::PercentOf(3, Height),
        Width - plot::PlotFrame::PercentOf(7, Width), Height - plot::PlotFrame::PercentOf(10, Height) };
    frame.ComputeScales();
    QPolygon line;
    std::vector<QRect> markers;
    line.reserve(PointCount);
    markers.reserve(PointCount);
    int hw = frame.MarkerHalfWidth, hh = frame.MarkerHalfHeight;
    for (const data::DataPoint& p : record.DataSets.At(0).Points) {
        int x = frame.MapX(p.X), y = frame.MapY(p.Y);
        line.append(QPoint(x, y));
        markers.emplace_back(x - hw, y - hh, 2 * hw - 1, 2 * hh - 1);
    }

    QImage image(Width, Height, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor(255, 0, 0), 0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawPolyline(line);
        painter.setBrush(Qt::white);
        painter.drawRects(markers.data(), int(markers.size()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * PointCount);
}
BENCHMARK(BaselineQPainter)->Unit(benchmark::kMillisecond);

// A window that draws the record as the program's main window does.
class GraphWindow : public platform::WindowHandler {
public:
    explicit GraphWindow(data::PlotRecord& record) : Record(record) { }
    void Paint(platform::HDC dc) override
    {
        (void)plot::DrawGraph(dc, Record);
        ++Paints;
    }
    platform::LRESULT HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
    data::PlotRecord& Record;
    int Paints = 0;
};

void ResizeWindow(benchmark::State& state)
{
    data::PlotRecord& record = Record(int(state.range(0)));
    GraphWindow handler(record);
    platform::WindowCreation creation;
    creation.Title = "Plotrax";
    creation.Width = Width;
    creation.Height = Height;
    platform::HWND window = platform::CreateWindow(creation, handler);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    record.Window = window;
    platform::ShowWindow(window, 1);
    auto settle = [&handler] {
        // Until a paint has come and the event loop has nothing left to do.
        const int before = handler.Paints;
        while (handler.Paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    settle();
    // The outer size that gives a client area of Width x Height, and one a pixel smaller
    // each way: the benchmark switches between the two.
    platform::RECT outer, client;
    platform::GetWindowRect(window, outer);
    platform::GetClientRect(window, client);
    const int outerWidth = Width + (outer.right - outer.left) - client.right;
    const int outerHeight = Height + (outer.bottom - outer.top) - client.bottom;
    platform::MoveWindow(window, 0, 0, outerWidth, outerHeight, true);
    settle();
    std::vector<double> times;
    bool smaller = true;
    for (auto _ : state) {
        const int before = handler.Paints;
        const auto start = std::chrono::steady_clock::now();
        platform::MoveWindow(window, 0, 0, outerWidth - (smaller ? 1 : 0), outerHeight - (smaller ? 1 : 0), true);
        while (handler.Paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        smaller = !smaller;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    platform::GetClientRect(window, client);
    platform::DestroyWindow(window);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    record.Window = nullptr;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["longest_ms"] = times.back();
        state.counters["client_w"] = client.right;
        state.counters["client_h"] = client.bottom;
    }
}
BENCHMARK(ResizeWindow)->Arg(1'000'000)->Arg(10'000'000)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

#ifdef PLOTRAX_EXE
void ExportProcess(benchmark::State& state)
{
    std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string data = folder + "/plotrax-bench-wave.txt";
    std::string out = folder + "/plotrax-bench-out.png";
    if (std::FILE* f = std::fopen(data.c_str(), "w")) {
        for (int i = 0; i < PointCount; ++i) {
            int64_t y = Milli(i);
            std::fprintf(f, "%d %s%lld.%03lld\n", i, y < 0 ? "-" : "", std::llabs(y) / 1000, std::llabs(y) % 1000);
        }
        std::fclose(f);
    }
    std::string command = std::string("'") + PLOTRAX_EXE + "' --export '" + out + "' --size 1920x1080 '" + data + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("plotrax --export failed");
            break;
        }
    }
    std::remove(data.c_str());
    std::remove(out.c_str());
}
BENCHMARK(ExportProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

}  // namespace

int main(int argc, char** argv)
{
    platform::StartHeadless(argc > 0 ? argv[0] : nullptr);  // draws into images only: no display needed
    platform::RegisterResources(resources::PlotraxResources());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
