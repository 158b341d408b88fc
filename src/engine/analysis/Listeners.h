#pragma once
// The listeners of an analyser's results: each subscribes for a Subscription, and is told until that token
// goes or is reset. A token outlives its analyser safely, and may be dropped from inside a notification.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sonvarex {

namespace detail {

// What a token reaches: the list, through a weak pointer, so that a token of a list gone does nothing.
class ListenerRegistry {
public:
    virtual ~ListenerRegistry() = default;
    virtual void remove(std::uint64_t id) = 0;
};

} // namespace detail

// Ends its listener's subscription when it goes. Movable, not copyable; an empty one holds none.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerRegistry> registry, std::uint64_t id)
        : registry(std::move(registry)), id(id)
    {}
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept
        : registry(std::exchange(other.registry, {})), id(std::exchange(other.id, 0))
    {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            registry = std::exchange(other.registry, {});
            id = std::exchange(other.id, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset()
    {
        if (const auto list = std::exchange(registry, {}).lock())
            list->remove(id);
        id = 0;
    }
    // Whether it still listens: false once reset, moved from, or its list is gone.
    bool active() const { return !registry.expired(); }

private:
    std::weak_ptr<detail::ListenerRegistry> registry;
    std::uint64_t id = 0;
};

template <class... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    Listeners() = default;
    // A list belongs to its analyser: a copy would take tokens that end another list's listeners.
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    Subscription subscribe(Listener listener) { return {registry, registry->add(std::move(listener))}; }

    // Tells every listener, in the order they subscribed, once. One subscribed during the call is told from
    // the next; one whose token goes during the call is not told after that.
    void notify(Args... args) const
    {
        // Held for the call: a listener may drop its own token, or the analyser itself.
        const std::shared_ptr<Registry> held = registry;
        ++held->depth;
        const std::size_t count = held->entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::shared_ptr<Entry> entry = held->entries[i];
            if (entry->listening)
                entry->listener(args...);
        }
        if (--held->depth == 0)
            held->compact();
    }

    bool empty() const { return size() == 0; }
    std::size_t size() const
    {
        std::size_t count = 0;
        for (const auto& entry : registry->entries)
            count += entry->listening ? 1 : 0;
        return count;
    }

private:
    struct Entry {
        std::uint64_t id;
        Listener listener;
        bool listening = true;
    };
    struct Registry : detail::ListenerRegistry {
        std::uint64_t add(Listener listener)
        {
            entries.push_back(std::make_shared<Entry>(Entry{++lastId, std::move(listener)}));
            return lastId;
        }
        void remove(std::uint64_t id) override
        {
            for (const auto& entry : entries)
                if (entry->id == id)
                    entry->listening = false;
            if (depth == 0)
                compact();
        }
        // Outside a notification only: its loop counts by position.
        void compact() { std::erase_if(entries, [](const auto& entry) { return !entry->listening; }); }

        // Each entry shared, so that a listener being told stays alive while its token goes.
        std::vector<std::shared_ptr<Entry>> entries;
        std::uint64_t lastId = 0;
        int depth = 0;
    };
    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
};

} // namespace sonvarex
