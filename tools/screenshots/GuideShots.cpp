// The guide page, and the guide's own pictures made from the page shots of the run.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "ShotSupport.h"
#include "app/RootApp.h"
#include "screens/help/GuidePage.h"
#include "ui/PageNavigator.h"

using namespace sonvarex::ui;

namespace sonvarex::shots {

void guideShots(ShotContext& context)
{
    PageNavigator& navigator = context.window.navigator();
    auto* guide = new GuidePage(context.services);
    navigator.push(guide);
    settleMessages(navigator);
    context.grab("guide");
    guide->followLink(QStringLiteral("live.md"));
    settle();
    context.grab("guide-live");
    navigator.back();
    settle(100);
}

namespace {

// The page shot each picture of the guide is made from.
struct GuidePicture {
    const char* picture;
    const char* shot;
};

constexpr GuidePicture guidePictureShots[] = {
    {"home", "home"},
    {"sensor-edit", "sensor-edit"},
    {"vibration-spectrum", "vibration-spectrum"},
    {"vibration-spectrogram", "vibration-spectrogram"},
    {"acoustic-bands", "acoustic-spectrum"},
    {"record-conditions", "vibration-record-conditions"},
    {"record-review", "record-review"},
    {"record-spectrogram", "record-spectrogram"},
    {"calibration-run", "calibration-run-stable"},
    {"options", "options"},
    {"transfer", "transfer"},
    {"transfer-impact", "transfer-impact"},
};

} // namespace

int writeGuidePictures(const QString& outDir, const QString& language)
{
    // The guide's pictures of a language in the layout of its resources, to be copied there when they change.
    const QString folder = QDir(outDir).filePath(QStringLiteral("guide/%1/pictures").arg(language));
    if (!QDir().mkpath(folder)) {
        std::printf("FAILED %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (const auto& [picture, shot] : guidePictureShots) {
        const QString from =
            QDir(outDir).filePath(QStringLiteral("%1-%2-guide.png").arg(QString::fromUtf8(shot), language));
        QImage image(from);
        // A page that scrolls was shot whole: one a little taller than the window (the home page, whose foot
        // names the sensor) stays whole, a long one shows what the window shows.
        if (image.height() > guidePictureSize.height() * 6 / 5)
            image = image.copy(0, 0, image.width(), guidePictureSize.height());
        const QString to = QDir(folder).filePath(QString::fromUtf8(picture) + QStringLiteral(".png"));
        const bool saved = !image.isNull() && image.width() == guidePictureSize.width() &&
                           image.convertToFormat(QImage::Format_RGB888).save(to, "PNG", 0);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(to));
        failures += !saved;
    }
    return failures;
}

} // namespace sonvarex::shots
