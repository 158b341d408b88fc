// The main of the Qt-side test executables: one QApplication, offscreen unless told otherwise.
#include <QApplication>
#include <clocale>
#include <gmock/gmock.h>

#include "support/gui/GuiTestSupport.h"

namespace {

// Many cases share one process: what a case left for deletion goes at its end, not inside the next case.
class DeferredDeletesAtEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { sonvarex::testing::flushDeferredDeletes(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletesAtEnd);
    return RUN_ALL_TESTS();
}
