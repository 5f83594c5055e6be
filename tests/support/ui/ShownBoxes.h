// The framework's message boxes as Qt shows them, each a modal loop of its
// own, answered as soon as it is up (by the given buttons in turn, then by
// its default button); their texts are kept in order.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "MessageService.h"

namespace fw::test {

class ShownBoxes {
public:
  explicit ShownBoxes(std::deque<QMessageBox::StandardButton> answers = {}) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(10);
  }

  std::vector<std::string> Texts;

private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == last_) return;
    last_ = box;
    Texts.push_back(box->text().toStdString());
    QAbstractButton* b = box->defaultButton();
    if (!answers_.empty()) {
      b = box->button(answers_.front());
      answers_.pop_front();
    }
    if (b) b->click();
  }

  TMessageServiceScope qt_{std::make_unique<TQtMessageService>()};
  std::deque<QMessageBox::StandardButton> answers_;
  QPointer<QMessageBox> last_;
  QTimer timer_;
};

}  // namespace fw::test
