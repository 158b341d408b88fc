/*
 * Checks the entry that describes one recording: writing it as JSON, reading it back strictly and
 * filling in a new one. Most reading tests start from the complete entry of goodEntry, change one
 * or a few keys and look at the result, so a difference can be traced to that change. Unlike a
 * reader with a log, readRecordInfo throws JsonReadError on a value it can't use, and only a few
 * keys may be absent. Where the transducers are absent, they are derived from the digital
 * sensitivities.
 */
#include "model/RecordInfo.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace sonvarex {
namespace {

// Milliseconds and microseconds are separate parts: ms 250 is written as ".250", while ms 0 with
// us 123 is written as ".000123".
LocalDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0, int us = 0)
{
    return LocalDateTime{y, mo, d, h, mi, s, ms, us};
}

// A complete entry as records.json holds it.
Json goodEntry()
{
    // The numbers agree with each other. A link's sens is count / value, 100 / 2.0 = 50.0, and a
    // segment's index is time * freq, 0.5 * 48000 = 24000 and 1.25 * 48000 = 60000. Keys stand in
    // the order of the writer and reals keep their ".0", because the round trip is compared as
    // text.
    return decodeJson(R"({"name":"Record 3","start":"2024-03-05 07:08:09.250","stop":"2024-03-05 07:08:19.250",)"
                      R"("createAt":"2024-03-05 07:08:20.000123","dataFile":"1709622489250-1709622499250.wav",)"
                      R"("metaFile":"","sensorName":"VX-1-0042","sensorId":"Acme-VX-1-0042","freq":48000,"chs":2,)"
                      R"("format":1,"vudorarovs":[{"count":8388607,"value":1.0,"unit":"V","calibrate":null},)"
                      R"({"count":100,"value":2.0,"unit":"m/s^2","calibrate":null}],)"
                      R"("transducers":[{"transducer":{"sens":8388607.0,"left":"","right":"V"}},)"
                      R"({"transducer":{"sens":50.0,"left":"","right":"m/s^2"}}],"nextSeg":3,)"
                      R"("segments":[{"name":"Seg 1","time":0.5,"index":24000},{"name":"Seg 2","time":1.25,"index":60000}]})");
}

RecordInfo read(const Json& object)
{
    // An exception from the reader goes straight on to the calling test and fails it, so this is
    // for entries that must be accepted.
    RecordInfo record;
    readRecordInfo(record, object);
    return record;
}

TEST(RecordInfoJson, WritesTheKeysInFileOrderWithDateTimesAsText)
{
    RecordInfo record;
    record.name = "Record 1";
    record.start = at(2024, 3, 5, 7, 8, 9, 250);
    record.stop = at(2024, 3, 5, 7, 8, 19, 250);
    record.createAt = at(2024, 3, 5, 7, 8, 20, 0, 123);
    record.dataFile = "a.wav";
    record.sensorName = "Mic";
    record.sensorId = "Maker-Mic-1";
    record.freq = 44100;
    record.chs = 1;
    record.format = SampleFormat::PCM16;
    record.vudorarovs = {DigitalSensitivity{8388607, 1.0, "", nullptr}};
    TransducerLink link;
    link.sens = 8388607.0;
    link.left = "";
    link.right = "";
    record.transducers = {link};
    record.nextSeg = 2;
    record.segments = {RecordSegment{"Seg 1", 0.5, 22050}};
    // The mark is set although the expected text has no key for it, which shows that it is not
    // stored.
    record.markA = record.segments[0];
    EXPECT_EQ(encodeJson(recordToJson(record)),
              R"({"name":"Record 1","start":"2024-03-05 07:08:09.250","stop":"2024-03-05 07:08:19.250",)"
              R"("createAt":"2024-03-05 07:08:20.000123","dataFile":"a.wav","metaFile":"","sensorName":"Mic",)"
              R"("sensorId":"Maker-Mic-1","freq":44100,"chs":1,"format":1,)"
              R"("vudorarovs":[{"count":8388607,"value":1.0,"unit":"","calibrate":null}],)"
              R"("transducers":[{"transducer":{"sens":8388607.0,"left":"","right":""}}],"nextSeg":2,)"
              R"("segments":[{"name":"Seg 1","time":0.5,"index":22050}]})");
}

TEST(RecordInfoReading, ReadsACompleteEntryAndWritesItBackUnchanged)
{
    const Json entry = goodEntry();
    const RecordInfo record = read(entry);
    EXPECT_EQ(record.name, "Record 3");
    EXPECT_EQ(record.start, at(2024, 3, 5, 7, 8, 9, 250));
    EXPECT_EQ(record.createAt, at(2024, 3, 5, 7, 8, 20, 0, 123));
    EXPECT_EQ(record.freq, 48000);
    EXPECT_EQ(record.chs, 2);
    EXPECT_EQ(record.format, SampleFormat::PCM16);
    ASSERT_EQ(record.vudorarovs.size(), 2u);
    EXPECT_EQ(record.vudorarovs[1].count, 100);
    ASSERT_EQ(record.transducers.size(), 2u);
    EXPECT_EQ(record.transducers[1].sens, 50.0);
    EXPECT_EQ(record.nextSeg, 3);
    ASSERT_EQ(record.segments.size(), 2u);
    EXPECT_EQ(record.segments[1].name, "Seg 2");
    EXPECT_EQ(record.segments[1].time, 1.25);
    EXPECT_EQ(record.segments[1].index, 60000);
    EXPECT_FALSE(record.markA);
    // Comparing the encoded texts also covers what isn't checked one by one above, including the
    // order of the keys and whether a number is an integer or a real.
    EXPECT_EQ(encodeJson(recordToJson(record)), encodeJson(entry));
}

TEST(RecordInfoReading, KeepsMarksPastTwoToThe31Frames)
{
    // 13 h at 48 kHz is 2246400000 frames; the largest index JSON's integers hold is kept as well.
    const std::int64_t indexes[] = {2246400000, 4294967296, std::numeric_limits<std::int64_t>::max()};
    // All three are above 2147483647. 4294967296 is 2^32, which would turn into 0 if any step cut
    // the index down to 32 bits.
    for (const std::int64_t index : indexes) {
        Json entry = goodEntry();
        entry["segments"][1]["index"] = index;
        const RecordInfo record = read(entry);
        ASSERT_EQ(record.segments.size(), 2u);
        EXPECT_EQ(record.segments[1].index, index);
        EXPECT_EQ(encodeJson(recordToJson(record)), encodeJson(entry));
    }
}

TEST(RecordInfoReading, WithoutCreateAtTakesTheStart)
{
    // An absent key and a stored null must give the same result.
    for (bool asNull : {false, true}) {
        Json entry = goodEntry();
        if (asNull)
            entry["createAt"] = nullptr;
        else
            entry.erase("createAt");
        EXPECT_EQ(read(entry).createAt, at(2024, 3, 5, 7, 8, 9, 250)) << asNull;
    }
}

TEST(RecordInfoReading, WithoutTransducersDerivesABareLinkPerDigitalSensitivity)
{
    Json entry = goodEntry();
    entry.erase("transducers");
    // One sensitivity must give one link with sens 100 / 2.0 = 50.0 and the unit on the right
    // side. The "calibrate" key is left out here, so it is optional.
    entry["vudorarovs"] = decodeJson(R"([{"count":100,"value":2.0,"unit":"m/s^2"}])");
    const RecordInfo record = read(entry);
    ASSERT_EQ(record.transducers.size(), 1u);
    EXPECT_EQ(record.transducers[0].sens, 50.0);
    EXPECT_EQ(record.transducers[0].left, "");
    EXPECT_EQ(record.transducers[0].right, "m/s^2");
    EXPECT_FALSE(record.transducers[0].transducer);
}

TEST(RecordInfoReading, OptionalListsAndCounterTakeTheirDefaults)
{
    Json entry = goodEntry();
    entry.erase("vudorarovs");
    entry.erase("transducers");
    entry.erase("segments");
    entry.erase("nextSeg");
    RecordInfo record;
    // A leftover from earlier use of the same object. Reading an entry without segments has to
    // clear the list, not just leave it alone.
    record.segments = {RecordSegment{"stale", 1.0, 1}};
    readRecordInfo(record, entry);
    EXPECT_TRUE(record.vudorarovs.empty());
    EXPECT_TRUE(record.transducers.empty());
    EXPECT_TRUE(record.segments.empty());
    EXPECT_EQ(record.nextSeg, 1);
    // Null counts as absent for this counter and gives 1 again; a stored number is taken as it is.
    entry["nextSeg"] = nullptr;
    EXPECT_EQ(read(entry).nextSeg, 1);
    entry["nextSeg"] = 5;
    EXPECT_EQ(read(entry).nextSeg, 5);
}

TEST(RecordInfoReading, ReadsTransducerLinksWithTheirOwnDefaults)
{
    Json entry = goodEntry();
    // A link object without an inner "transducer" leaves the starting values 1, "V", "V".
    entry["transducers"] = decodeJson(R"([{}])");
    const RecordInfo record = read(entry);
    ASSERT_EQ(record.transducers.size(), 1u);
    EXPECT_EQ(record.transducers[0].sens, 1.0);
    EXPECT_EQ(record.transducers[0].left, "V");
    EXPECT_EQ(record.transducers[0].right, "V");
}

TEST(RecordInfoReading, RefusesEntriesThatLackARequiredValueOrHoldOneItCannotUse)
{
    // A nullptr value removes the key, while the text "null" stores a JSON null, so the two cases
    // stay apart.
    struct Case {
        const char* what;
        const char* key;
        const char* value; // JSON, or nullptr to remove the key
    };
    // Some refusals are easy to miss. 2147483647 is a valid int, but the counter could not go on
    // from it. 4294967296 would wrap to 0 in 32 bits. A segment time of 1 is an integer literal
    // where a real is required. A null list of transducers is refused, although the absent key is
    // allowed.
    const Case cases[] = {
        {"no name", "name", nullptr},
        {"no start", "start", nullptr},
        {"no stop", "stop", nullptr},
        {"no dataFile", "dataFile", nullptr},
        {"no metaFile", "metaFile", nullptr},
        {"no sensorName", "sensorName", nullptr},
        {"no sensorId", "sensorId", nullptr},
        {"no freq", "freq", nullptr},
        {"no chs", "chs", nullptr},
        {"no format", "format", nullptr},
        {"null name", "name", "null"},
        {"start not a date-time", "start", R"("yesterday")"},
        {"stop on 30 February", "stop", R"("2024-02-30 10:00:00.000")"},
        {"createAt a number", "createAt", "17"},
        {"freq a real", "freq", "48000.0"},
        {"freq zero", "freq", "0"},
        {"freq negative", "freq", "-48000"},
        {"freq beyond int", "freq", "4294967296"},
        {"chs negative", "chs", "-1"},
        {"format out of range", "format", "4"},
        {"format negative", "format", "-1"},
        {"vudorarovs an object", "vudorarovs", "{}"},
        {"vudorarovs element a number", "vudorarovs", "[1]"},
        {"vudorarovs count a real", "vudorarovs", R"([{"count":1.0,"value":1.0}])"},
        {"vudorarovs count 0", "vudorarovs", R"([{"count":0,"value":1.0,"unit":"V"}])"},
        {"vudorarovs without count", "vudorarovs", R"([{"value":1.0,"unit":"V"}])"},
        {"transducers null", "transducers", "null"},
        {"transducers element a text", "transducers", R"(["x"])"},
        {"transducers bare link without sens", "transducers", R"([{"transducer":{"left":"","right":"V"}}])"},
        {"nextSeg a real", "nextSeg", "5.0"},
        {"nextSeg with no next number", "nextSeg", "2147483647"},
        {"segments an object", "segments", "{}"},
        {"segment without name", "segments", R"([{"time":0.5,"index":1}])"},
        {"segment without time", "segments", R"([{"name":"a","index":1}])"},
        {"segment without index", "segments", R"([{"name":"a","time":0.5}])"},
        {"segment time an integer", "segments", R"([{"name":"a","time":1,"index":1}])"},
        {"segment index negative", "segments", R"([{"name":"a","time":0.5,"index":-1}])"},
    };
    for (const auto& c : cases) {
        // A new copy for each row keeps it to a single fault; otherwise the first bad value would
        // make all later rows throw as well.
        Json entry = goodEntry();
        if (c.value)
            entry[c.key] = decodeJson(c.value);
        else
            entry.erase(c.key);
        RecordInfo record;
        EXPECT_THROW(readRecordInfo(record, entry), JsonReadError) << c.what;
    }
    // An entry that is no object at all is refused with the same exception type, so a caller needs
    // one handler for every bad entry.
    RecordInfo record;
    EXPECT_THROW(readRecordInfo(record, decodeJson("[]")), JsonReadError);
}

TEST(RecordInfoReading, RefusesADerivedLinkThatIsNotAFiniteSensitivity)
{
    // The second value is a valid double, but 100 / 1e-320 is 1e322, past the largest double, so
    // the division gives infinity. Such a link must stop the entry from being read, as the encoder
    // refuses reals that are not finite.
    for (const char* vudorarovs : {R"([{"count":100}])", R"([{"count":100,"value":1e-320}])"}) {
        Json entry = goodEntry();
        entry.erase("transducers");
        entry["vudorarovs"] = decodeJson(vudorarovs);
        RecordInfo record;
        EXPECT_THROW(readRecordInfo(record, entry), JsonReadError) << vudorarovs;
    }
}

TEST(RecordInfoInit, SetsTheGivenFieldsAndStartsANewEntry)
{
    RecordInfo record;
    // Old values in two fields that initRecordInfo takes no argument for. It has to reset them, or
    // an object used again would carry them into the new entry.
    record.metaFile = "old.meta";
    record.nextSeg = 9;
    // createAt is taken from the clock during the call and can't be known in advance, so the test
    // reads the clock on both sides and expects the value in between, with equality allowed.
    const LocalDateTime before = LocalDateTime::now();
    initRecordInfo(record, "Record 7", at(2024, 1, 2, 3, 4, 5), at(2024, 1, 2, 3, 4, 15), "1-2.wav", "VX-1-0042",
                   "Acme-VX-1-0042", 32000, 3, SampleFormat::PCM32, {DigitalSensitivity{}}, {TransducerLink{}},
                   {RecordSegment{"Seg 1", 1.0, 32000}});
    const LocalDateTime after = LocalDateTime::now();
    EXPECT_EQ(record.name, "Record 7");
    EXPECT_EQ(record.stop, at(2024, 1, 2, 3, 4, 15));
    EXPECT_EQ(record.dataFile, "1-2.wav");
    EXPECT_EQ(record.sensorId, "Acme-VX-1-0042");
    EXPECT_EQ(record.freq, 32000);
    EXPECT_EQ(record.chs, 3);
    EXPECT_EQ(record.format, SampleFormat::PCM32);
    EXPECT_EQ(record.vudorarovs.size(), 1u);
    EXPECT_EQ(record.transducers.size(), 1u);
    EXPECT_EQ(record.segments.size(), 1u);
    EXPECT_EQ(record.metaFile, "");
    EXPECT_EQ(record.nextSeg, 1);
    EXPECT_LE(before, record.createAt);
    EXPECT_LE(record.createAt, after);
}

} // namespace
} // namespace sonvarex
