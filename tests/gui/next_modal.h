// Modal windows run their own event loop, so a test answers one from a timer: it waits for
// the next modal window of a kind to show and acts on it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestsss::test {

// Waits for the next modal window of type `Modal` to show and hands it to `act`.
template <typename Modal>
class NextModal : public QObject {
  public:
    explicit NextModal(std::function<void(Modal&)> act) : act_(std::move(act)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget())) {
                timer_.stop();
                seen_ = true;
                act_(*modal);
            }
        });
        timer_.start();
    }
    bool Seen() const { return seen_; }

  private:
    std::function<void(Modal&)> act_;
    QTimer timer_;
    bool seen_ = false;
};

// What a message box said before it was answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

inline std::unique_ptr<NextModal<QMessageBox>> AnswerNextBox(SeenBox& seen,
                                                             QMessageBox::StandardButton answer) {
    return std::make_unique<NextModal<QMessageBox>>([&seen, answer](QMessageBox& box) {
        seen = {box.windowTitle(), box.text(), box.icon(), box.standardButtons()};
        box.button(answer)->click();
    });
}

}  // namespace kestsss::test
