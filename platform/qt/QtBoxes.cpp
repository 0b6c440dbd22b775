// The string table, message boxes and cursors on Qt Widgets.

#include "platform/qt/QtMainWindow.hpp"
#include "platform/ShownText.hpp"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <sys/mman.h>

namespace platform {

struct Cursor {
    int Id = 0;
    Qt::CursorShape Shape = Qt::ArrowCursor;
};

int LoadString(UINT id, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const StringEntry* entry = FindString(id);
    const std::string_view text = entry != nullptr ? entry->Text : std::string_view();
    const std::size_t count = std::min(text.size(), std::size_t(size - 1));
    if (count > 0)
        std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return int(count);
}

namespace {

// Enough for a box with its icon, its text and its one button.
constexpr std::size_t BoxRoom = std::size_t(8) << 20;
// Address space only: no page of it is ever used.
void* BoxReserve = nullptr;

void TakeBoxReserve()
{
    if (BoxReserve != nullptr)
        return;
    void* room = ::mmap(nullptr, BoxRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    BoxReserve = room == MAP_FAILED ? nullptr : room;
}

void GiveBoxReserveBack()
{
    if (BoxReserve != nullptr)
        ::munmap(BoxReserve, BoxRoom);
    BoxReserve = nullptr;
}

}  // namespace

void ReserveRoomForBoxes() { TakeBoxReserve(); }

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    return MessageBoxOver(Headless || qApp == nullptr ? nullptr : OwnerWidget(owner), text, caption, flags);
}

int MessageBoxOver(QWidget* ownerWindow, const char* text, const char* caption, UINT flags)
{
    const std::string_view givenText = text != nullptr ? text : "";
    const std::string_view givenCaption = caption != nullptr ? caption : "";
    // The texts of the program's own show as they are, a name in them as the program shows
    // every name (a name shown so already stays as it is). The room kept for a box is given
    // back first: the box that says memory ran out needs it for these copies too.
    const bool reserved = BoxReserve != nullptr;
    GiveBoxReserveBack();
    std::string shownText, shownCaption;
    try {
        shownText = ShownText(givenText);
        shownCaption = ShownText(givenCaption);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%.*s: %.*s\n", int(givenCaption.size()), givenCaption.data(), int(givenText.size()),
            givenText.data());
        std::fflush(stderr);
        if (reserved)
            TakeBoxReserve();
        return 0;
    }
    if (Headless || qApp == nullptr) {
        std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
        std::fflush(stderr);
        if (reserved)
            TakeBoxReserve();
        return IDOK;
    }
    const QMessageBox::Icon icon = (flags & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon;
    try {
        QMessageBox box(icon, QString::fromStdString(shownCaption), QString::fromStdString(shownText), QMessageBox::Ok,
            ownerWindow);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (const std::bad_alloc&) {
        // No memory left even for the box (the one that says memory ran out, often): the
        // message goes to standard error, which needs none, and the box fails.
        std::fprintf(stderr, "%s: %s\n", shownCaption.c_str(), shownText.c_str());
        std::fflush(stderr);
        TakeBoxReserve();
        return 0;
    }
    TakeBoxReserve();
    Activate(ownerWindow);
    return IDOK;
}

HCURSOR LoadCursor(int id)
{
    static Cursor arrow { IDC_ARROW, Qt::ArrowCursor };
    static Cursor wait { IDC_WAIT, Qt::WaitCursor };
    if (id == IDC_ARROW)
        return &arrow;
    if (id == IDC_WAIT)
        return &wait;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    static HCURSOR current = LoadCursor(IDC_ARROW);
    const HCURSOR previous = current;
    current = cursor;
    if (qApp == nullptr)
        return previous;
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    if (cursor != nullptr && cursor->Shape != Qt::ArrowCursor)
        QApplication::setOverrideCursor(QCursor(cursor->Shape));
    return previous;
}

}  // namespace platform
