// The file-open dialog on Qt Widgets.

#include "platform/Dialog.hpp"
#include "platform/qt/QtMainWindow.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <string>

namespace platform {

bool GetOpenFileName(HWND owner, std::string& path)
{
    if (qApp == nullptr)
        return false;
    // The pattern may carry a folder: "data/*.txt". "*.*" means every file, with or
    // without a dot in its name.
    QString directory = QDir::currentPath();
    QString pattern = QFile::decodeName(path.c_str());
    if (const qsizetype slash = pattern.lastIndexOf('/'); slash >= 0) {
        directory = QDir(directory).absoluteFilePath(pattern.left(slash + 1));
        pattern = pattern.mid(slash + 1);
    }
    if (pattern.isEmpty() || pattern == "*.*")
        pattern = QStringLiteral("*");

    QWidget* ownerWindow = OwnerWidget(owner);
    QString chosen;
    {
        QFileDialog dialog(ownerWindow, QStringLiteral("File Open"), directory);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is taken, also one of a file that does not exist: the program itself
        // says which file it could not find.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("File&name:"));
        dialog.setNameFilter(pattern == "*" ? QStringLiteral("All files (*)") : pattern);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    Activate(ownerWindow);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

}  // namespace platform
