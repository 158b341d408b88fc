#pragma once
// What the core needs of the page it works for: the page's text table and its snack bar. The
// application implements it per page; tests implement it by hand.

#include <chrono>
#include <string_view>

#include "model/AppLocalizations.h"

namespace sonvarex {

class UiContext {
public:
    virtual ~UiContext() = default;
    virtual const AppLocalizations& localizations() const = 0;
    // Shows a plain text at the foot of the page for the given time; returns at once.
    virtual void showSnackBar(std::string_view text, std::chrono::milliseconds duration) = 0;
};

// The text table of the page.
inline const AppLocalizations& localizationsOf(const UiContext& context)
{
    return context.localizations();
}

// Short messages at the foot of the current page.
class MessageHelper {
public:
    static constexpr std::chrono::milliseconds duration{3000};
    void showMessage(UiContext& context, std::string_view text) const { context.showSnackBar(text, duration); }
};

inline void showMessage(UiContext& context, std::string_view text)
{
    MessageHelper().showMessage(context, text);
}

} // namespace sonvarex
