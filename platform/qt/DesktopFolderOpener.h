#pragma once
// Shows a file in its folder on a Linux desktop: asks the file manager over the session bus to select it
// (org.freedesktop.FileManager1 ShowItems) and, when no file manager answers, opens the folder with the
// desktop's default handler.

#include <QDBusConnection>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "engine/record/FolderOpener.h"

namespace sonvarex::ui {

class DesktopFolderOpener : public FolderOpener {
public:
    using OpenFolder = std::function<bool(const QUrl& folder)>;

    // The session bus and QDesktopServices.
    DesktopFolderOpener();
    // Another bus and folder opener (tests).
    DesktopFolderOpener(QDBusConnection bus, OpenFolder openFolder);

    // True when the file manager took the file or the folder was opened; a console line when neither.
    bool showInFolder(const std::filesystem::path& file) override;

    // The file:// address of the file as the file manager wants it: absolute, percent-encoded.
    static QUrl fileUrl(const std::filesystem::path& file);
    // The address of the folder that holds the file.
    static QUrl folderUrl(const std::filesystem::path& file);

private:
    bool askFileManager(const QUrl& file);

    QDBusConnection bus;
    OpenFolder openFolder;
};

} // namespace sonvarex::ui
