#pragma once
// The debug information page: the host computer's description and the raw list of audio inputs and USB
// devices that the device plugin reports, as selectable text.

#include <QString>
#include <string>

#include "ui/AppServices.h"
#include "ui/Page.h"

class QLabel;

namespace sonvarex::ui {

// Ten labelled lines, each ending in a line break ("Manu:" has no blank after the colon).
std::string hostInfoText(const ClientDescriptor& descriptor);

class DebugInfoPage : public Page {
    Q_OBJECT
public:
    // The services must outlive the page.
    explicit DebugInfoPage(const AppServices& services, QWidget* parent = nullptr);

    QString title() const override { return QStringLiteral("Debug Information"); }
    void started() override;

    // Reads both texts (once, when the page starts).
    void loadDebugInfo();

    QString deviceText() const;
    QString inputsText() const;

private:
    AppServices services;
    QLabel* device = nullptr;
    QLabel* inputs = nullptr;
};

} // namespace sonvarex::ui
