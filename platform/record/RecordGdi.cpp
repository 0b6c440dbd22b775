// Device contexts and pens, printer device contexts and picture-file device contexts.
#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Headless.hpp"
#include "platform/Printer.hpp"
#include "platform/record/RecordState.hpp"

#include <algorithm>
#include <cctype>

namespace platform::record {

namespace detail {

DeviceContext* LiveContext(HDC dc, const char* operation)
{
    if (!Known(dc)) {
        Fault(std::string(operation) + " on an unknown device context");
        return nullptr;
    }
    if (dc->Deleted) {
        Fault(std::string(operation) + " on deleted device context " + std::to_string(dc->Id));
        return nullptr;
    }
    return dc;
}

HDC NewContext(bool printer)
{
    auto& state = S();
    DeviceContext* dc = Keep(state.Contexts);
    GdiObject* stock = Keep(state.Objects);
    stock->Info = PenInfo{PS_SOLID, 1, RGB(0, 0, 0), true, false};
    dc->Stock = stock;
    dc->Selected = stock;
    dc->Printer = printer;
    return dc;
}

void ReleaseContext(HDC dc, const char* owner)
{
    if (dc->Selected != dc->Stock)
        Fault(std::string(owner) + ": pen " + std::to_string(dc->Selected->Id) + " still selected in device context "
              + std::to_string(dc->Id) + " when it was released");
    dc->Deleted = true;
}

}  // namespace detail

using namespace detail;

namespace {

bool PenSelectedAnywhere(const GdiObject* pen)
{
    for (const auto& dc : S().Contexts)
        if (!dc->Deleted && dc->Selected == pen)
            return true;
    return false;
}

// Records a drawing call with the pen it draws in; gives the live DC or nullptr.
DeviceContext* Drawing(const char* name, HDC dc, std::vector<int64_t> args, std::vector<std::string> texts = {})
{
    const size_t index = Record(name, std::move(args), std::move(texts));
    DeviceContext* live = LiveContext(dc, name);
    if (!live)
        return nullptr;
    S().Calls[index].Pen = live->Selected->Id;
    S().Calls[index].Result = 1;
    if (live->Selected->Info.Deleted)
        Fault(std::string(name) + " with deleted pen " + std::to_string(live->Selected->Id));
    return live;
}

}  // namespace

HDC CreateMemoryDC() { return NewContext(false); }

int LivePenCount()
{
    return int(std::count_if(S().Objects.begin(), S().Objects.end(),
                             [](const auto& object) { return !object->Info.Stock && !object->Info.Deleted; }));
}

HGDIOBJ SelectedPen(HDC dc) { return Known(dc) ? dc->Selected : nullptr; }

HGDIOBJ StockPen(HDC dc) { return Known(dc) ? dc->Stock : nullptr; }

std::optional<PenInfo> Pen(HGDIOBJ pen)
{
    if (!Known(pen))
        return std::nullopt;
    return pen->Info;
}

std::optional<PenInfo> PenById(int64_t id)
{
    for (const auto& object : S().Objects)
        if (object->Id == id)
            return object->Info;
    return std::nullopt;
}

Point CurrentPosition(HDC dc) { return Known(dc) ? dc->Position : Point{}; }

bool IsPrinterDC(HDC dc) { return Known(dc) && dc->Printer; }

}  // namespace platform::record

namespace platform {

using namespace record;
using namespace record::detail;

HPEN CreatePen(int style, int width, COLORREF color)
{
    const size_t index = Record("CreatePen", {style, width, int64_t(color)});
    GdiObject* pen = Keep(S().Objects);
    pen->Info = PenInfo{style, width, color, false, false};
    SetResult(index, pen->Id);
    return pen;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    const size_t index = Record("SelectObject", {Id(dc), Id(object)});
    DeviceContext* live = LiveContext(dc, "SelectObject");
    if (!live)
        return nullptr;
    if (!Known(object)) {
        Fault("SelectObject of an unknown object");
        return nullptr;
    }
    if (object->Info.Deleted) {
        Fault("SelectObject of deleted pen " + std::to_string(object->Id));
        return nullptr;
    }
    GdiObject* previous = live->Selected;
    live->Selected = object;
    SetResult(index, previous->Id);
    return previous;
}

bool DeleteObject(HGDIOBJ object)
{
    const size_t index = Record("DeleteObject", {Id(object)});
    if (!Known(object)) {
        Fault("DeleteObject of an unknown object");
        return false;
    }
    const std::string name = "pen " + std::to_string(object->Id);
    if (object->Info.Deleted) {
        Fault("DeleteObject of " + name + " twice");
        return false;
    }
    if (object->Info.Stock) {
        Fault("DeleteObject of stock " + name + ", which belongs to its device context");
        return false;
    }
    if (PenSelectedAnywhere(object)) {
        Fault("DeleteObject of " + name + " while it is selected");
        return false;
    }
    object->Info.Deleted = true;
    SetResult(index, 1);
    return true;
}

// A call made `times` times in a row is recorded as that many calls.
bool Rectangle(HDC dc, int left, int top, int right, int bottom, std::size_t times)
{
    bool drawn = true;
    for (; times > 0; --times)
        drawn = Drawing("Rectangle", dc, {Id(dc), left, top, right, bottom}) != nullptr;
    return drawn;
}

void MoveTo(HDC dc, int x, int y)
{
    if (DeviceContext* live = Drawing("MoveTo", dc, {Id(dc), x, y}))
        live->Position = {x, y};
}

bool LineTo(HDC dc, int x, int y, std::size_t times)
{
    bool drawn = true;
    for (; times > 0; --times) {
        DeviceContext* live = Drawing("LineTo", dc, {Id(dc), x, y});
        if (live)
            live->Position = {x, y};
        drawn = live != nullptr;
    }
    return drawn;
}

// Recorded as the calls they stand for, one by one.
bool PolylineTo(HDC dc, const POINT* points, std::size_t count)
{
    bool drawn = true;
    for (std::size_t i = 0; i < count; ++i)
        drawn = LineTo(dc, points[i].X, points[i].Y) && drawn;
    return drawn;
}

bool RectanglesAround(HDC dc, const POINT* points, std::size_t count, int halfWidth, int halfHeight)
{
    bool drawn = true;
    for (std::size_t i = 0; i < count; ++i) {
        const POINT& p = points[i];
        drawn = Rectangle(dc, p.X - halfWidth, p.Y - halfHeight, p.X + halfWidth, p.Y + halfHeight) && drawn;
    }
    return drawn;
}

bool TextOut(HDC dc, int x, int y, const char* text, int length)
{
    std::string shown;
    bool sound = length >= 0 && (text || length == 0);
    if (sound && length > 0)
        shown.assign(text, size_t(length));
    DeviceContext* live = Drawing("TextOut", dc, {Id(dc), x, y, length}, {shown});
    if (live && !sound) {
        Fault("TextOut with length " + std::to_string(length) + (text ? "" : " and no text"));
        S().Calls.back().Result = 0;
        return false;
    }
    return live != nullptr;
}

int GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer, int size)
{
    const size_t index = Record("GetProfileString", {size}, {Text(section), Text(key), Text(defaultText)});
    std::string value = Text(defaultText);
    for (const auto& entry : S().Profile)
        if (SameIgnoringCase(entry.Section, Text(section)) && SameIgnoringCase(entry.Key, Text(key)))
            value = entry.Value;
    const int count = CopyOut(value, buffer, size);
    S().Calls[index].Texts.push_back(value.substr(0, size_t(count)));
    SetResult(index, count);
    return count;
}

HDC CreateDC(const char* driver, const char* device, const char* port, const void* initData)
{
    (void)initData;
    const size_t index = Record("CreateDC", {}, {Text(driver), Text(device), Text(port)});
    bool succeeds = !Text(device).empty();
    if (!S().CreateDCAnswers.empty()) {
        succeeds = S().CreateDCAnswers.front();
        S().CreateDCAnswers.pop_front();
    }
    if (!succeeds)
        return nullptr;
    HDC dc = NewContext(true);
    SetResult(index, dc->Id);
    return dc;
}

int Escape(HDC dc, int escape, int count, const char* input, void* output)
{
    (void)output;
    std::vector<std::string> texts;
    if (input && count > 0)
        texts.emplace_back(input, size_t(count));
    const size_t index = Record("Escape", {Id(dc), escape, count}, std::move(texts));
    DeviceContext* live = LiveContext(dc, "Escape");
    if (live && !live->Printer)
        Fault("Escape on device context " + std::to_string(live->Id) + ", which is not a printer's");
    if (!live || !live->Printer) {
        SetResult(index, -1);
        return -1;
    }
    int result = 1;
    auto& answers = S().EscapeAnswers[escape];
    if (!answers.empty()) {
        result = answers.front();
        answers.pop_front();
    }
    SetResult(index, result);
    return result;
}

bool DeleteDC(HDC dc)
{
    const size_t index = Record("DeleteDC", {Id(dc)});
    DeviceContext* live = LiveContext(dc, "DeleteDC");
    if (!live)
        return false;
    ReleaseContext(live, "DeleteDC");
    SetResult(index, 1);
    return true;
}

void DiscardFileDC(HDC dc)
{
    Record("DiscardFileDC", {Id(dc)});
    if (DeviceContext* live = LiveContext(dc, "DiscardFileDC"))
        ReleaseContext(live, "DiscardFileDC");
}

// The recording backend writes no file, so none fails.
int LastFileDCError() { return 0; }

HDC CreateFileDC(const char* path, int width, int height, double scale, PictureFormat format)
{
    const std::string name = Text(path);
    const size_t index = Record("CreateFileDC", {width, height}, {name});
    if (format == PictureFormat::None)
        format = PictureFormatOf(name);
    if (name.empty() || format == PictureFormat::None || !FileExtentsFit(width, height, scale))
        return nullptr;
    HDC dc = NewContext(false);
    SetResult(index, dc->Id);
    return dc;
}

HDC CreateStandardOutputDC(PictureFormat format, int width, int height, double scale)
{
    const size_t index = Record("CreateStandardOutputDC", {int(format), width, height});
    if (format == PictureFormat::None || !FileExtentsFit(width, height, scale))
        return nullptr;
    HDC dc = NewContext(false);
    SetResult(index, dc->Id);
    return dc;
}

HDC CreatePixelDC(std::uint32_t* pixels, int width, int height)
{
    const size_t index = Record("CreatePixelDC", {width, height});
    if (pixels == nullptr || width < 1 || height < 1)
        return nullptr;
    HDC dc = NewContext(false);
    SetResult(index, dc->Id);
    return dc;
}

}  // namespace platform
