// How a control that paints itself compares with an edit beside it, on
// their grabbed pictures.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "Forms.h"
#include "QtControls.h"

namespace vxtest {

// The control's picture once it has painted again.
inline QImage Shot(fw::TWinControl* c) {
  c->Invalidate();
  fw::Application->ProcessMessages();
  return fw::WidgetOf(c)->grab().toImage();
}

// The first row of ink from the left of a picture, inside its frame.
inline int InkTop(const QImage& img) {
  for (int y = 3; y < img.height() - 3; ++y)
    for (int x = 3; x < 40; ++x)
      if (qGray(img.pixel(x, y)) < 100) return y;
  return -1;
}

// Self and Edit have the same frame: their left edges and the start of their
// top edges are alike.
inline void ExpectSameFrame(const QImage& self, const QImage& edit) {
  for (int y = 0; y < edit.height(); ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(self.pixel(x, y), edit.pixel(x, y)) << x << "," << y;
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 3; ++y) ASSERT_EQ(self.pixel(x, y), edit.pixel(x, y)) << x << "," << y;
}

}  // namespace vxtest
