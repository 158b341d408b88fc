/*
 * Checks the permission flow against a scripted permission service and a scripted dialog, so no
 * platform prompt is involved. A table sets the status of two permissions before the flow, the
 * answer a request would give and the user's reply to the dialog. It then compares the result, the
 * number of dialogs, the explained text and the order of the requests. Two more tests cover the
 * dialog in Chinese and the plain status query, which must not request anything.
 */
#include "engine/device/Permissions.h"

#include <gtest/gtest.h>
#include <map>

#include "support/RecordingMessages.h"

namespace sonvarex {
namespace {

class FakePermissions : public PermissionService {
public:
    // Both maps are read with at(), so a permission that a test forgot to set up throws instead of
    // passing with some default status.
    std::map<Permission, PermissionStatus> now;
    std::map<Permission, PermissionStatus> onRequest; // what a request turns the status into
    std::vector<Permission> requested;

    PermissionStatus status(Permission permission) override { return now.at(permission); }
    PermissionStatus request(Permission permission) override
    {
        // Logged before the status is looked at, so a request that cannot change anything still
        // shows in the order the tests compare.
        requested.push_back(permission);
        // A permanent denial survives the request whatever onRequest holds: the case with storage
        // permanently denied scripts granted and still ends in false.
        if (now.at(permission) != PermissionStatus::permanentlyDenied)
            now[permission] = onRequest.at(permission);
        return now[permission];
    }
};

class FakeDialog : public ExplanationDialog {
public:
    bool answer = true;
    int shown = 0;
    std::string title, text, cancel, ok;

    bool show(UiContext&, std::string_view t, std::string_view x, std::string_view c, std::string_view o) override
    {
        ++shown;
        // The views are copied into strings because the tests read them after the flow has
        // returned.
        title = t;
        text = x;
        cancel = c;
        ok = o;
        return answer;
    }
};

const std::string storageText = "Storage:\n  Recording data while analysising.";
const std::string microphoneText =
    "Microphone:\n  Sampling data with vudorarov(Data is transfered by vudorarov, which acts as a microphone).";

using S = PermissionStatus;
const std::vector<Permission> homePage = {Permission::storage, Permission::microphone};

TEST(Permissions, TheFlowExplainsThenRequestsInOrderAndStopsAtTheFirstRefusal)
{
    struct Case {
        const char* what;
        S storage, microphone;               // before
        S storageGives, microphoneGives;     // what a request answers
        bool ok;                             // the user's answer to the dialog
        bool result;
        int dialogs;
        std::string text;
        std::vector<Permission> requested;
    };
    // Only a status of denied is explained, yet a permanently denied one is still requested. With
    // storage permanently denied and the microphone denied, the dialog names the microphone alone,
    // storage is requested first and stays refused, and the flow ends with false before the
    // microphone's turn.
    const std::vector<Case> cases = {
        {"both granted", S::granted, S::granted, S::granted, S::granted, true, true, 0, "", {}},
        {"microphone permanently denied", S::granted, S::permanentlyDenied, S::granted, S::granted, true, false, 0,
         "", {Permission::microphone}},
        {"both missing, granted on request", S::denied, S::denied, S::granted, S::granted, true, true, 1,
         storageText + "\n" + microphoneText, homePage},
        {"both missing, the user cancels", S::denied, S::denied, S::granted, S::granted, false, false, 1,
         storageText + "\n" + microphoneText, {}},
        {"storage refused: the microphone is not asked", S::denied, S::denied, S::denied, S::granted, true, false,
         1, storageText + "\n" + microphoneText, {Permission::storage}},
        {"only the microphone missing", S::granted, S::denied, S::granted, S::granted, true, true, 1,
         microphoneText, {Permission::microphone}},
        {"storage permanently denied is requested but not explained", S::permanentlyDenied, S::denied, S::granted,
         S::granted, true, false, 1, microphoneText, {Permission::storage}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePermissions permissions;
        permissions.now = {{Permission::storage, c.storage}, {Permission::microphone, c.microphone}};
        permissions.onRequest = {{Permission::storage, c.storageGives}, {Permission::microphone, c.microphoneGives}};
        FakeDialog dialog;
        dialog.answer = c.ok;
        testing::RecordingMessages page;
        EXPECT_EQ(requestPermissionsWithReason(homePage, page, permissions, dialog), c.result);
        EXPECT_EQ(dialog.shown, c.dialogs);
        // Without a dialog the fake's strings stay empty, so title and buttons can be checked only
        // when one is expected.
        if (c.dialogs) {
            EXPECT_EQ(dialog.text, c.text);
            EXPECT_EQ(dialog.title, "Permissions Required");
            EXPECT_EQ(dialog.cancel, "Cancel");
            EXPECT_EQ(dialog.ok, "OK");
        }
        EXPECT_EQ(permissions.requested, c.requested);
    }
}

TEST(Permissions, TheDialogSpeaksThePagesLanguage)
{
    FakePermissions permissions;
    permissions.now = {{Permission::storage, S::denied}, {Permission::microphone, S::denied}};
    permissions.onRequest = {{Permission::storage, S::granted}, {Permission::microphone, S::granted}};
    FakeDialog dialog;
    testing::RecordingMessages page(AppLocalizations::chinese());
    EXPECT_TRUE(requestPermissionsWithReason(homePage, page, permissions, dialog));
    EXPECT_EQ(dialog.title, "需要以下权限");
    EXPECT_EQ(dialog.cancel, "取消");
    EXPECT_EQ(dialog.ok, "确定");
    EXPECT_EQ(dialog.text, "访问设备上的照片和媒体:\n  在记录数据时需要使用存储权限，将数据写入文件并保存。\n"
                           "录音:\n  采集Quorvix信号，Quorvix通过模拟麦克风，将信号以音频信号方式传输。");
}

TEST(Permissions, GrantedMeansGrantedNow)
{
    FakePermissions permissions;
    permissions.now = {{Permission::storage, S::granted}, {Permission::microphone, S::permanentlyDenied}};
    EXPECT_TRUE(isPermissionGranted(permissions, Permission::storage));
    EXPECT_FALSE(isPermissionGranted(permissions, Permission::microphone));
    permissions.now[Permission::microphone] = S::denied;
    EXPECT_FALSE(isPermissionGranted(permissions, Permission::microphone));
    // Asking for the status must leave the request log empty, since a request could bring up a
    // prompt.
    EXPECT_TRUE(permissions.requested.empty());
}

} // namespace
} // namespace sonvarex
