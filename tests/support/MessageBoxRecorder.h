// Stands in for the user at MessageDlg's boxes while it lives: records what each box would show
// and answers with a chosen button; the handler before it comes back afterwards.
#pragma once

#include "platform/vcl/Dialogs.h"
#include "base/ScopedInstall.h"

#include <QString>

#include <ostream>
#include <utility>
#include <vector>

namespace testsupport {

struct ShownBox {
    vcl::TMsgDlgType Type;
    QString Text;
    vcl::TMsgDlgButtons Buttons;
    QString Caption;
    bool operator==(const ShownBox&) const = default;
};

[[maybe_unused]] inline void PrintTo(const ShownBox& box, std::ostream* os) {
    *os << "{type " << box.Type << ", \"" << box.Text.toStdString() << "\", "
        << (box.Buttons == vcl::TMsgDlgButtons{vcl::mbOK} ? "OK" : "other buttons") << ", caption \""
        << box.Caption.toStdString() << "\"}";
}

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int reply = vcl::mrOk) : answer(reply) {}
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<ShownBox> boxes; // in the order shown
    int answer;                  // the modal result every box returns

private:
    const ScopedInstall<vcl::TMessageDlgHandler> installed_{
        vcl::InstallMessageDlgHandler,
        [this](vcl::TMsgDlgType type, const QString& text, vcl::TMsgDlgButtons buttons, const QString& caption) {
            boxes.push_back({type, text, buttons, caption});
            return this->answer;
        }};
};

} // namespace testsupport
