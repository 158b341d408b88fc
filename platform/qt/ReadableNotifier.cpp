/*
 * Binds a Qt read notifier to a descriptor and passes its activations to the callback. Activation
 * repeats while unread data remains, so the callback has to consume it.
 */
#include "qt/ReadableNotifier.h"

#include <exception>
#include <string>

#include "model/Console.h"

namespace sonvarex::ui {

ReadableNotifier::ReadableNotifier(int fd, std::function<void(int fd)> onReadable)
    : notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    // The notifier is also the connection's context, so the stored callback goes when it does.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [fd, callback = std::move(onReadable)] {
                         // No exception crosses the event loop.
                         try {
                             callback(fd);
                         } catch (const std::exception& e) {
                             consoleLine(std::string("A device event failed: ") + e.what());
                         }
                     });
}

ReadableNotifier::~ReadableNotifier() = default;

} // namespace sonvarex::ui
