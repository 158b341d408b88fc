#pragma once
// The permission explanation as a modal question over the window.

#include <QPointer>
#include <QWidget>

#include "engine/device/Permissions.h"

namespace sonvarex::ui {

class QtExplanationDialog : public ExplanationDialog {
public:
    // The dialogs open over this widget (the window); none opens them on their own.
    void setParentWidget(QWidget* widget) { parent = widget; }
    bool show(UiContext& context, std::string_view title, std::string_view text, std::string_view cancelLabel,
              std::string_view okLabel) override;

private:
    QPointer<QWidget> parent;
};

} // namespace sonvarex::ui
