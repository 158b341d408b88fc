#include "engine/device/Permissions.h"

namespace sonvarex {

std::string_view permissionExplanation(Permission permission, const AppLocalizations& localizations)
{
    switch (permission) {
    case Permission::storage:
        return localized(localizations, "Storage:\n  Recording data while analysising.",
                         "访问设备上的照片和媒体:\n  在记录数据时需要使用存储权限，将数据写入文件并保存。");
    case Permission::microphone:
        return localized(localizations,
                         "Microphone:\n  Sampling data with vudorarov(Data is transfered by vudorarov, which acts "
                         "as a microphone).",
                         "录音:\n  采集Quorvix信号，Quorvix通过模拟麦克风，将信号以音频信号方式传输。");
    }
    return "";
}

bool isPermissionGranted(PermissionService& service, Permission permission)
{
    return service.status(permission) == PermissionStatus::granted;
}

bool requestPermissionsWithReason(const std::vector<Permission>& permissions, UiContext& context,
                                  PermissionService& service, ExplanationDialog& dialog)
{
    const AppLocalizations& localizations = localizationsOf(context);
    std::string explanations;
    bool explained = false;
    for (Permission permission : permissions) {
        const PermissionStatus status = service.status(permission);
        if (status == PermissionStatus::granted || status == PermissionStatus::permanentlyDenied)
            continue;
        if (explained)
            explanations += '\n';
        explanations += permissionExplanation(permission, localizations);
        explained = true;
    }
    if (explained
        && !dialog.show(context, localized(localizations, "Permissions Required", "需要以下权限"), explanations,
                        localized(localizations, "Cancel", "取消"), localized(localizations, "OK", "确定")))
        return false;
    for (Permission permission : permissions)
        if (!isPermissionGranted(service, permission) && service.request(permission) != PermissionStatus::granted)
            return false;
    return true;
}

} // namespace sonvarex
