// The File Open dialog on Qt Widgets: a name field, the folder it is in, that folder's
// files (name, size, type and date) and its subfolders, OK and Cancel.
//
// Names are the file system's bytes. Qt's own file dialog and folder listing leave out
// any name that is not valid UTF-8, so the dialog reads folders itself, shows names as the
// program shows every name (ShownText) and gives back the real bytes of the file chosen. The next Open starts in the
// folder of the last file chosen; nothing of it is kept after the program ends.

#include "platform/Dialog.hpp"
#include "platform/ShownText.hpp"
#include "platform/qt/QtMainWindow.hpp"

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The folder of the file chosen last in this run of the program, as bytes; empty before
// the first.
std::string LastFolder;

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CurrentFolder()
{
    std::string folder(PATH_MAX, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

// A name as the dialog shows it. E.g. the bytes 61 FF 2E 74 show as "a\xFF.t".
QString ShownName(std::string_view bytes) { return QString::fromStdString(ShownText(bytes)); }

// `path` made absolute against `folder`, with "." and ".." and doubled slashes taken out.
std::string CleanPath(const std::string& folder, const std::string& path)
{
    const std::string whole = !path.empty() && path.front() == '/' ? path : folder + "/" + path;
    std::vector<std::string_view> parts;
    std::string_view rest(whole);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string clean;
    for (std::string_view part : parts)
        (clean += '/') += part;
    return clean.empty() ? "/" : clean;
}

// The folder part of a path ("/" for a file at the top).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

struct Entry {
    std::string Bytes;  // the name in the folder
    QString Shown;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Modified;
};

// The entries of `folder` whose names do not begin with a dot, sorted by their shown
// names; the files only where they match `pattern`. `error` is 0, or the system's error
// number when the folder cannot be read (no entries then).
std::vector<Entry> ListFolder(const std::string& folder, const std::string& pattern, int& error)
{
    std::vector<Entry> entries;
    error = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = errno;
        return entries;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name.empty() || name.front() == '.')
            continue;
        Entry entry;
        entry.Bytes = name;
        entry.Shown = ShownName(name);
        struct stat status {};
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        if (::stat(path.c_str(), &status) == 0) {
            entry.Folder = S_ISDIR(status.st_mode);
            entry.Size = qint64(status.st_size);
            entry.Modified = QDateTime::fromSecsSinceEpoch(qint64(status.st_mtime));
        }
        if (entry.Folder || ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.Shown.compare(b.Shown, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.Bytes < b.Bytes;
    });
    return entries;
}

QString TypeOf(const Entry& entry)
{
    const qsizetype dot = entry.Shown.lastIndexOf('.');
    return dot > 0 && dot + 1 < entry.Shown.size() ? entry.Shown.mid(dot + 1) + QStringLiteral(" File") : QStringLiteral("File");
}

QString SizeText(qint64 size) { return QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat); }

QString DateText(const QDateTime& date) { return QLocale().toString(date, QLocale::ShortFormat); }

constexpr int BytesRole = Qt::UserRole;

class OpenFileDialog final : public QDialog {
public:
    OpenFileDialog(QWidget* owner, std::string folder, std::string pattern)
        : QDialog(owner)
        , Folder(std::move(folder))
        , Pattern(std::move(pattern))
    {
        setWindowTitle(QStringLiteral("File Open"));
        auto* grid = new QGridLayout(this);
        auto* nameLabel = new QLabel(QStringLiteral("File&name:"), this);
        Name->setObjectName(QStringLiteral("fileNameEdit"));
        nameLabel->setBuddy(Name);
        FolderText->setObjectName(QStringLiteral("folderLabel"));
        FolderText->setTextFormat(Qt::PlainText);
        auto* filesLabel = new QLabel(QStringLiteral("F&iles:"), this);
        filesLabel->setBuddy(Files);
        auto* foldersLabel = new QLabel(QStringLiteral("&Folders:"), this);
        foldersLabel->setBuddy(Folders);
        Files->setObjectName(QStringLiteral("fileList"));
        Files->setRootIsDecorated(false);
        Files->setUniformRowHeights(true);
        Files->setAllColumnsShowFocus(true);
        Files->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
            QStringLiteral("Date Modified") });
        Files->header()->setStretchLastSection(false);
        Files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column <= 3; ++column)
            Files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        Folders->setObjectName(QStringLiteral("folderList"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        // Return goes to what has the focus: the name field confirms, a list opens its
        // item. No button takes it as well, so a folder opened with Return is not also
        // confirmed.
        for (QAbstractButton* button : buttons->buttons())
            if (auto* push = qobject_cast<QPushButton*>(button))
                push->setAutoDefault(false);

        grid->addWidget(nameLabel, 0, 0);
        grid->addWidget(Name, 0, 1, 1, 2);
        grid->addWidget(FolderText, 1, 0, 1, 3);
        grid->addWidget(filesLabel, 2, 0, 1, 2);
        grid->addWidget(foldersLabel, 2, 2);
        grid->addWidget(Files, 3, 0, 1, 2);
        grid->addWidget(Folders, 3, 2);
        grid->addWidget(buttons, 4, 0, 1, 3);
        grid->setColumnStretch(1, 3);
        grid->setColumnStretch(2, 1);

        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
        connect(Name, &QLineEdit::returnPressed, this, [this] { Confirm(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // A file picked in the list is taken by its real name until the user edits the
        // name field; what the user types is read as typed.
        connect(Files, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            if (item != nullptr)
                Pick(item);
        });
        connect(Files, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
            Pick(item);
            Confirm();
        });
        connect(Name, &QLineEdit::textEdited, this, [this] { Picked.reset(); });
        connect(Folders, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            Enter(CleanPath(Folder, item->data(BytesRole).toByteArray().toStdString()));
        });

        Fill();
        resize(InitialSize());
        Name->setFocus();
    }

    // The chosen file's full path, once the dialog was accepted.
    const std::string& Chosen() const { return ChosenPath; }

private:
    // Wide enough for the four columns of an ordinary file, with a name of 32 letters, and
    // the folder list beside them; as high as 30 lines.
    QSize InitialSize() const
    {
        const QFontMetrics metrics(Files->font());
        const QFontMetrics headerMetrics(Files->header()->font());
        const int cellMargins = 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Files) + 16;
        const int lists = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * Files->frameWidth();
        const struct {
            QString Sample;
            QString Header;
        } columns[] = {
            { QString(32, QChar('n')), QStringLiteral("Name") },
            { SizeText(1023 * 1024 + 1000), QStringLiteral("Size") },
            { QStringLiteral("txt File"), QStringLiteral("Type") },
            { DateText(QDateTime(QDate(2026, 12, 24), QTime(22, 59, 59))), QStringLiteral("Date Modified") },
        };
        int files = lists;
        for (const auto& column : columns)
            files += std::max(metrics.horizontalAdvance(column.Sample), headerMetrics.horizontalAdvance(column.Header))
                + cellMargins;
        const int folders = metrics.horizontalAdvance(QString(18, QChar('n'))) + lists;
        // The files take three quarters of the width that the layout shares out.
        const QMargins margins = layout()->contentsMargins();
        const int shared = std::max(files * 4 / 3 + 1, files + folders) + layout()->spacing();
        return { shared + margins.left() + margins.right(), metrics.height() * 30 };
    }

    void Pick(const QTreeWidgetItem* item)
    {
        Name->setText(item->text(0));
        Picked = item->data(0, BytesRole).toByteArray().toStdString();
    }

    // Lists the folder's files and subfolders.
    void Fill()
    {
        int error = 0;  // the folder the dialog starts in shows empty when it cannot be read
        Show(ListFolder(Folder, Pattern, error));
    }

    void Show(std::vector<Entry> entries)
    {
        Entries = std::move(entries);
        Picked.reset();
        FolderText->setText(ShownName(Folder));
        Files->clear();
        Folders->clear();
        if (Folder != "/") {
            auto* up = new QListWidgetItem(QStringLiteral(".."), Folders);
            up->setData(BytesRole, QByteArray(".."));
        }
        for (const Entry& entry : Entries) {
            const QByteArray bytes = QByteArray::fromStdString(entry.Bytes);
            if (entry.Folder) {
                auto* item = new QListWidgetItem(entry.Shown, Folders);
                item->setData(BytesRole, bytes);
                continue;
            }
            auto* item = new QTreeWidgetItem(Files, { entry.Shown, SizeText(entry.Size), TypeOf(entry), DateText(entry.Modified) });
            item->setData(0, BytesRole, bytes);
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    // Lists what matches `pattern` in `folder` and stays there; a folder that cannot be
    // read is told in a box, and the dialog stays as it was.
    bool Enter(const std::string& folder) { return Enter(folder, Pattern); }
    bool Enter(const std::string& folder, const std::string& pattern)
    {
        int error = 0;
        std::vector<Entry> entries = ListFolder(folder, pattern, error);
        if (error != 0) {
            const std::string text = "The folder " + folder + " cannot be read: " + std::strerror(error) + ".";
            MessageBoxOver(this, text.c_str(), "Error!", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        Folder = folder;
        Pattern = pattern;
        Show(std::move(entries));
        return true;
    }

    // The bytes of a name: those of the file picked in the list while its name stands
    // unedited; else of a typed name the entry whose real name it is, then the entry shown
    // so (a typed "\xFF" is first the file of those four characters, then the file whose
    // name has the byte FF), else the text in the file system's encoding.
    std::string NameBytes(const QString& text) const
    {
        if (Picked)
            return *Picked;
        const std::string typed = QFile::encodeName(text).toStdString();
        for (const Entry& entry : Entries)
            if (entry.Bytes == typed)
                return entry.Bytes;
        for (const Entry& entry : Entries)
            if (entry.Shown == text)
                return entry.Bytes;
        return typed;
    }

    // OK: a folder is entered, a pattern lists what matches it, any other name is taken,
    // also one of a file that does not exist (the program says which file it could not find).
    void Confirm()
    {
        const QString text = Name->text();
        if (text.isEmpty())
            return;
        const std::string name = NameBytes(text);
        const std::string path = CleanPath(Folder, name);
        if (IsFolder(path)) {
            if (Enter(path))
                Name->clear();
            return;
        }
        if (name.find_first_of("*?") != std::string::npos && QFile::encodeName(text).toStdString() == name) {
            Enter(FolderOf(path), path.substr(path.rfind('/') + 1));
            return;
        }
        ChosenPath = path;
        accept();
    }

    std::string Folder;
    std::string Pattern;
    std::vector<Entry> Entries;
    std::optional<std::string> Picked;  // the real name of the file picked in the list
    std::string ChosenPath;
    QLineEdit* Name = new QLineEdit(this);
    QLabel* FolderText = new QLabel(this);
    QTreeWidget* Files = new QTreeWidget(this);
    QListWidget* Folders = new QListWidget(this);
};

}  // namespace

bool GetOpenFileName(HWND owner, std::string& path)
{
    if (qApp == nullptr)
        return false;
    // The pattern may carry a folder: "data/*.txt". "*.*" means every file, with or
    // without a dot in its name.
    const std::string start = !LastFolder.empty() && IsFolder(LastFolder) ? LastFolder : CurrentFolder();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? start : CleanPath(start, path.substr(0, slash + 1));
    const std::string given = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string pattern = given.empty() || given == "*.*" ? std::string(1, '*') : given;

    QWidget* ownerWindow = OwnerWidget(owner);
    std::string chosen;
    {
        OpenFileDialog dialog(ownerWindow, folder, pattern);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.Chosen();
    }
    Activate(ownerWindow);
    if (chosen.empty())
        return false;
    path = chosen;
    if (const std::string chosenFolder = FolderOf(chosen); IsFolder(chosenFolder))
        LastFolder = chosenFolder;
    return true;
}

}  // namespace platform
