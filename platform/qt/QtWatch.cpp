// Timers and watched files on Qt: each is a child object of its main window, found by its
// name, so it ends with the window and posts nothing to a window that is gone.
//
// A file is watched with QFileSystemWatcher (inotify on Linux) together with its folder:
// the watcher loses a file that is removed or renamed over, and the folder's changes tell
// when a file of that name is back, which is then watched again.

#include "platform/qt/QtMainWindow.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

namespace platform {

namespace {

QString TimerName(UINT_PTR id) { return QStringLiteral("plotrax-timer-%1").arg(quint64(id)); }
QString WatchName(int watch) { return QStringLiteral("plotrax-watch-%1").arg(watch); }

// How long a descriptor that stays readable keeps quiet after it was told of.
constexpr int DescriptorQuietMs = 50;

int NextWatch = 1;

// Ends `object` as soon as it is safe: a timer or watch may be ended from the handler of
// its own message, while Qt still delivers its signal.
void Retire(QObject* object)
{
    if (object == nullptr)
        return;
    object->blockSignals(true);
    object->setObjectName(QString());
    if (auto* timer = qobject_cast<QTimer*>(object))
        timer->stop();
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object))
        notifier->setEnabled(false);
    object->deleteLater();
}

// Tells the window of watch `watch`, unless it is being destroyed.
void Tell(QWidget* owner, int watch)
{
    if (MainWindow* main = Live(dynamic_cast<MainWindow*>(owner)))
        main->Deliver(WM_FILECHANGED, WPARAM(watch), 0);
}

// The file and its folder on one watcher; the file is added again whenever the folder
// changes and it is there but no longer watched.
class FileWatch final : public QFileSystemWatcher {
public:
    FileWatch(MainWindow& owner, int watch, const QString& path)
        : QFileSystemWatcher(&owner)
        , File(QFileInfo(path).absoluteFilePath())
    {
        setObjectName(WatchName(watch));
        const QString folder = QFileInfo(File).absolutePath();
        addPath(folder);
        Rewatch();
        QWidget* window = &owner;
        connect(this, &QFileSystemWatcher::fileChanged, this, [this, window, watch] {
            Rewatch();
            Tell(window, watch);
        });
        connect(this, &QFileSystemWatcher::directoryChanged, this, [this, window, watch] {
            Rewatch();
            Tell(window, watch);
        });
    }

    bool WatchesAnything() const { return !directories().isEmpty() || !files().isEmpty(); }

private:
    void Rewatch()
    {
        if (!files().contains(File) && QFileInfo::exists(File))
            addPath(File);
    }

    QString File;
};

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return 0;
    auto* timer = main->findChild<QTimer*>(TimerName(id), Qt::FindDirectChildrenOnly);
    if (timer == nullptr) {
        timer = new QTimer(main);
        timer->setObjectName(TimerName(id));
        QObject::connect(timer, &QTimer::timeout, main, [main, id] { main->Deliver(WM_TIMER, id, 0); });
    }
    timer->start(int(milliseconds));
    return id;
}

bool KillTimer(HWND window, UINT_PTR id)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return false;
    auto* timer = main->findChild<QTimer*>(TimerName(id), Qt::FindDirectChildrenOnly);
    if (timer == nullptr)
        return false;
    Retire(timer);
    return true;
}

int WatchFile(HWND window, const std::string& path)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return 0;
    const int watch = NextWatch++;
    auto* files = new FileWatch(*main, watch, QFile::decodeName(QByteArray::fromStdString(path)));
    if (!files->WatchesAnything()) {
        delete files;
        return 0;
    }
    return watch;
}

int WatchDescriptor(HWND window, int fd)
{
    MainWindow* main = Live(window);
    if (main == nullptr || fd < 0)
        return 0;
    const int watch = NextWatch++;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, main);
    notifier->setObjectName(WatchName(watch));
    QWidget* owner = main;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, owner, watch] {
        // Readable stays readable until the bytes are read: quiet for a moment.
        notifier->setEnabled(false);
        QTimer::singleShot(DescriptorQuietMs, notifier, [notifier] { notifier->setEnabled(true); });
        Tell(owner, watch);
    });
    return watch;
}

void UnwatchFile(HWND window, int watch)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return;
    Retire(main->findChild<QObject*>(WatchName(watch), Qt::FindDirectChildrenOnly));
}

}  // namespace platform
