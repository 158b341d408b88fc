/*
 * Subscribes lambdas to a listener list, notifies it and compares what they recorded with the
 * expected order. A subscription lives as long as its token: resetting the token, assigning over
 * it or destroying the list ends it. The later tests do this from inside a running notification,
 * where the list has to cope with tokens dropped, listeners added and its own destruction.
 */
#include "engine/analysis/Listeners.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/FftAnalyzer.h"

namespace sonvarex {
namespace {

using Told = std::vector<std::string>;

TEST(Listeners, EachIsToldOnceInTheOrderTheySubscribedUntilItsTokenGoes)
{
    Listeners<int> list;
    Told told;
    std::vector<Subscription> tokens;
    for (const char* name : {"a", "b", "c"})
        tokens.push_back(list.subscribe([&told, name](int v) { told.push_back(name + std::to_string(v)); }));
    list.notify(1);
    EXPECT_EQ(told, (Told{"a1", "b1", "c1"}));

    tokens[1].reset();
    EXPECT_FALSE(tokens[1].active());
    EXPECT_EQ(list.size(), 2u);
    told.clear();
    list.notify(2);
    EXPECT_EQ(told, (Told{"a2", "c2"}));

    // A moved token carries the subscription, the one moved from ends nothing; assigning over a token ends
    // the subscription it held.
    Subscription moved = std::move(tokens[0]);
    EXPECT_FALSE(tokens[0].active());
    EXPECT_TRUE(moved.active());
    tokens[0].reset();
    told.clear();
    list.notify(3);
    EXPECT_EQ(told, (Told{"a3", "c3"}));
    // The target still holds a's subscription, so taking over c's token ends a and keeps c:
    // notification 4 reaches c alone.
    moved = std::move(tokens[2]);
    told.clear();
    list.notify(4);
    EXPECT_EQ(told, (Told{"c4"}));
    moved.reset();
    EXPECT_TRUE(list.empty());
    told.clear();
    list.notify(5);
    EXPECT_TRUE(told.empty());
}

TEST(Listeners, ATokenDroppedDuringANotificationEndsItsListenerAtOnceAndTheOthersHearOn)
{
    struct Case {
        const char* what;
        std::size_t dropper; // the listener that drops a token when told 1
        std::size_t dropped;
        // When a drops c's token on 1, c has not had its turn and must not hear 1, so the row
        // expects a1 and b1. When c drops a's, a1 has already been told and stays.
        Told first;  // what the notification that drops it tells
        Told second; // what the next tells
    };
    const Case cases[] = {
        {"its own", 1, 1, {"a1", "b1", "c1"}, {"a2", "c2"}},
        {"a later one's", 0, 2, {"a1", "b1"}, {"a2", "b2"}},
        {"an earlier one's", 2, 0, {"a1", "b1", "c1"}, {"b2", "c2"}},
    };
    const char* const names[] = {"a", "b", "c"};
    for (const Case& c : cases) {
        Listeners<int> list;
        Told told;
        // The slots exist before anyone subscribes, because the listeners reach them by index
        // through a reference to the vector.
        std::vector<Subscription> tokens(3);
        for (std::size_t i = 0; i < 3; ++i)
            tokens[i] = list.subscribe([&, i](int v) {
                told.push_back(names[i] + std::to_string(v));
                if (i == c.dropper && v == 1)
                    tokens[c.dropped].reset();
            });
        list.notify(1);
        EXPECT_EQ(told, c.first) << c.what;
        told.clear();
        list.notify(2);
        EXPECT_EQ(told, c.second) << c.what;
        EXPECT_EQ(list.size(), 2u) << c.what;
    }
}

TEST(Listeners, ASubscriptionMadeDuringANotificationIsToldFromTheNext)
{
    Listeners<int> list;
    std::vector<int> late;
    // Empty until the first notification, so the second one does not subscribe another late
    // listener.
    std::optional<Subscription> added;
    const Subscription first = list.subscribe([&](int) {
        if (!added)
            added = list.subscribe([&](int v) { late.push_back(v); });
    });
    list.notify(1);
    EXPECT_TRUE(late.empty());
    list.notify(2);
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Listeners, ATokenOutlivesItsListAndAListMayGoFromInsideItsOwnNotification)
{
    Subscription token;
    {
        Listeners<int> list;
        token = list.subscribe([](int) {});
        EXPECT_TRUE(token.active());
    }
    EXPECT_FALSE(token.active());
    token.reset(); // nothing to end, nothing reached

    // An analyser of a chain that goes before the page holding its token.
    auto fft = std::make_unique<FftAnalyzer>();
    Subscription frames = fft->frames.subscribe([](const SpectrumResult&) {});
    EXPECT_FALSE(fft->frames.empty());
    fft.reset();
    EXPECT_FALSE(frames.active());
    frames = {};

    auto owned = std::make_unique<Listeners<int>>();
    int told = 0;
    Subscription second;
    // The first listener destroys the list that is calling it. The second must still be told, and
    // its token must read inactive afterwards.
    const Subscription first = owned->subscribe([&](int) { owned.reset(); });
    second = owned->subscribe([&](int) { ++told; });
    owned->notify(1);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(told, 1) << "the notification finishes on the list it began with";
    EXPECT_FALSE(second.active());
}

} // namespace
} // namespace sonvarex
