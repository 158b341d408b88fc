// The application's screen factory: an entry replaced in it is the one every page that opens it reaches.
#include "app/DefaultScreenFactory.h"

#include <gtest/gtest.h>

#include "screens/measurement/AnalysisPages.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::processEventsFor;

class DefaultScreenFactoryTest : public sonvarex::testing::DataFolderTest {
protected:
    sonvarex::testing::FakeServices fakes;
};

TEST_F(DefaultScreenFactoryTest, AnEntryReplacedAfterTheFactoryIsMadeIsTheOneItsPagesOpen)
{
    const auto factory = defaultScreenFactory(fakes.services);
    std::vector<QString> opened;
    factory->optionsPage = [&opened](PreferencesStore&, AnalysisSettings&) -> Page* {
        opened.push_back(QStringLiteral("options"));
        return new sonvarex::testing::TitledPage(QStringLiteral("stand-in options"));
    };
    factory->triggersPage = [&opened](TriggerList&) -> Page* {
        opened.push_back(QStringLiteral("triggers"));
        return new sonvarex::testing::TitledPage(QStringLiteral("stand-in triggers"));
    };

    PageNavigator navigator{AppLocalizations::english()};
    navigator.setRoot(new sonvarex::testing::TitledPage(QStringLiteral("root")));
    navigator.resize(720, 1280);
    navigator.show();
    auto record = std::make_shared<RecordInfo>();
    record->name = "missing";
    record->dataFile = "missing.wav";
    record->freq = 48000;
    record->chs = 1;
    // A copy of the factory, as the pages hold it, reaches the same entries.
    const ScreenFactory copy = *factory;
    auto* page = dynamic_cast<AnalysisPage*>(copy.vibrationPlaybackPage(record, 0, -1));
    ASSERT_NE(page, nullptr);
    navigator.push(page);
    processEventsFor(10);

    page->openAnalysisOptions();
    processEventsFor(10);
    EXPECT_EQ(navigator.top()->title(), QStringLiteral("stand-in options"));
    navigator.top()->finish();
    processEventsFor(10);
    page->openTriggers();
    processEventsFor(10);
    EXPECT_EQ(navigator.top()->title(), QStringLiteral("stand-in triggers"));
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("options"), QStringLiteral("triggers")}));

    navigator.hide();
    while (navigator.depth() > 1)
        navigator.close(navigator.top());
    processEventsFor(5);
}

} // namespace
} // namespace sonvarex::ui
