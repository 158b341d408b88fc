/*
 * Checks what a UffExportContext hands to the library's UFF export entries and how it manages its
 * sample buffer. The calls run in the order open, begin, writeData, end, close, and the fake's log
 * keeps the arguments for comparison. Samples come in as double and cross as float through a
 * buffer that is kept between writes and dropped by close. Without a context, open and begin
 * answer false and writeData answers 0.
 */
#include "engine/native/UffExportContext.h"

#include <gtest/gtest.h>
#include <vector>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

using testing::FakeLibraryTest;

using UffExportContextTest = FakeLibraryTest;

TEST_F(UffExportContextTest, PassesThePathTextsAndStartTimeAsGiven)
{
    UffExportContext uff;
    const std::filesystem::path path = std::filesystem::path(u8"/tmp/Messung-\u00fc") / "Aufnahme 1.uff";
    ASSERT_TRUE(uff.open(path));
    // The path has to cross as UTF-8, where U+00FC is the two bytes C3 BC.
    EXPECT_EQ(log.uffPath, "/tmp/Messung-\xc3\xbc/Aufnahme 1.uff");
    EXPECT_TRUE(log.uffFlag);

    // The entry takes the time down to whole seconds, so the 999 after them has no place in the
    // call and must not round the 9 up to 10.
    const LocalDateTime start{2024, 3, 5, 7, 8, 9, 999, 0};
    ASSERT_TRUE(uff.begin("Ch2", "m/s^2", 40000, start, 51200.0));
    ASSERT_EQ(log.uffBegins.size(), 1u);
    const FakeQuorvixLog::UffBegin& begun = log.uffBegins[0];
    EXPECT_EQ(begun.rate, 51200.0);
    EXPECT_EQ(begun.frameCount, 40000u);
    // The texts cross in another order than begin takes them: the unit first, then the channel
    // name, then an empty text.
    EXPECT_EQ(begun.text1, "m/s^2");
    EXPECT_EQ(begun.text2, "Ch2");
    EXPECT_EQ(begun.text3, "");
    EXPECT_EQ(begun.year, 2024);
    EXPECT_EQ(begun.month, 3);
    EXPECT_EQ(begun.day, 5);
    EXPECT_EQ(begun.hour, 7);
    EXPECT_EQ(begun.minute, 8);
    EXPECT_EQ(begun.second, 9);

    EXPECT_EQ(uff.writeData(std::vector<double>{0.5, -1.25, 3.0e-7}), 3);
    ASSERT_EQ(log.uffData.size(), 1u);
    // Narrowing to float is expected: 0.5 and -1.25 are exact, while 3.0e-7 must equal the nearest
    // float.
    EXPECT_EQ(log.uffData[0], (std::vector<float>{0.5f, -1.25f, 3.0e-7f}));
    EXPECT_TRUE(uff.end());
    uff.close();
    EXPECT_EQ(log.calls["ReleaseUffExportContext"], 1);
}

TEST_F(UffExportContextTest, TheSampleBufferGrowsOnlyForALargerBlock)
{
    UffExportContext uff;
    ASSERT_TRUE(uff.open("/tmp/x.uff"));
    EXPECT_EQ(uff.capacity(), 0u);
    struct Case {
        std::size_t samples;
        std::size_t capacity;
        bool sameBuffer;
    };
    // The first write reserves 16384 places even for 100 samples. 20000 exceeds that and grows the
    // buffer to exactly 20000, and the smaller block after it leaves the capacity alone.
    const std::vector<Case> cases = {{100, 16384, false}, {16384, 16384, true}, {0, 16384, true},
                                     {20000, 20000, false}, {16384, 20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(uff.writeData(std::vector<double>(c.samples, 1.0)), static_cast<int>(c.samples));
        EXPECT_EQ(uff.capacity(), c.capacity);
        // Compares addresses only where the buffer must be kept; after growth a new address is not
        // demanded, since an allocator may hand out any.
        if (log.uffDataPointers.size() >= 2 && c.sameBuffer) {
            EXPECT_EQ(log.uffDataPointers.back(), log.uffDataPointers[log.uffDataPointers.size() - 2]);
        }
    }
    uff.close();
    EXPECT_EQ(uff.capacity(), 0u);
    // A repeated close must not release the context again.
    uff.close();
    EXPECT_EQ(log.calls["ReleaseUffExportContext"], 1);
}

TEST_F(UffExportContextTest, WithoutAContextNothingIsCalled)
{
    log.createAnswersNull = true;
    UffExportContext uff;
    EXPECT_FALSE(uff.open("/tmp/x.uff"));
    EXPECT_FALSE(uff.begin("Ch1", "g", 10, LocalDateTime{}, 48000.0));
    EXPECT_EQ(uff.writeData(std::vector<double>(10, 1.0)), 0);
    EXPECT_FALSE(uff.end());
    uff.close();
    // One attempt only: the calls after the failed open must not try to create a context
    // themselves.
    EXPECT_EQ(log.calls["CreateUffExportContext"], 1);
    // Counts never go down, so a sum of 0 proves that none of the four entries was called.
    EXPECT_EQ(log.calls["UffExportSignalBegin"] + log.calls["UffExportSignalData"] + log.calls["UffExportSignalEnd"]
                  + log.calls["ReleaseUffExportContext"],
              0);
}

} // namespace
} // namespace sonvarex
