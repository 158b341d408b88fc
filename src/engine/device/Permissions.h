#pragma once
// The runtime permissions a measurement needs (storage, microphone): their status, and the flow that explains
// the missing ones in a dialog before it requests them.

#include <string>
#include <string_view>
#include <vector>

#include "model/UiContext.h"

namespace sonvarex {

enum class Permission { storage, microphone };
enum class PermissionStatus { granted, denied, permanentlyDenied };

// The platform's permissions; the application implements it, tests fake it.
class PermissionService {
public:
    virtual ~PermissionService() = default;
    virtual PermissionStatus status(Permission permission) = 0;
    // Asks the user (when the platform still may) and returns the outcome.
    virtual PermissionStatus request(Permission permission) = 0;
};

// A modal dialog with a title, a text and two buttons; true only when the user presses OK.
class ExplanationDialog {
public:
    virtual ~ExplanationDialog() = default;
    virtual bool show(UiContext& context, std::string_view title, std::string_view text,
                      std::string_view cancelLabel, std::string_view okLabel) = 0;
};

// Why the system asks for the permission, in the page's language ("" for a permission it does not explain).
std::string_view permissionExplanation(Permission permission, const AppLocalizations& localizations);

bool isPermissionGranted(PermissionService& service, Permission permission);

// Explains the permissions that are neither granted nor permanently denied (one dialog; nothing is requested
// unless the user answers OK), then requests each one not granted, in order, stopping at the first refusal.
// True when all end up granted.
bool requestPermissionsWithReason(const std::vector<Permission>& permissions, UiContext& context,
                                  PermissionService& service, ExplanationDialog& dialog);

} // namespace sonvarex
