#include "app/DataFolderInUseDialog.h"

#include <QMessageBox>

#include "ui/AppLocalizationsDelegate.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

void showDataFolderInUseDialog(const AppLocalizations& localizations, const std::filesystem::path& folder)
{
    const QString title = appTitle(localizations);
    const QString text =
        localizedText(localizations, "Sonvarex already runs on this data folder:", "Quorvix 已在使用此数据文件夹：") +
        QStringLiteral("\n") + QString::fromStdString(folder.string()) + QStringLiteral("\n\n") +
        localizedText(localizations, "Use the window that is open, or close it before starting again.",
                      "请使用已打开的窗口，或先将其关闭再重新启动。");
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("dataFolderInUse"));
    box.exec();
}

} // namespace sonvarex::ui
