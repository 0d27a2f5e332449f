#pragma once
// Where a small window of its own (the quick search, the photo viewer) opens
// when nothing placed it: beside the window it serves, the main window's
// active child (a list or an editor), and below the main window's menu bar
// and tool bars, so that it hides neither. Without room on either side of
// that child it goes to the right edge of the screen.
//
//   if (!isVisible() && !testAttribute(Qt::WA_Moved)) PlaceBesideServedWindow(this);
//   show();

#include <QRect>
#include <QSize>

class QWidget;

void PlaceBesideServedWindow(QWidget* Window);

// The place itself: the frame of a window of FrameSize, on the screen's
// Available rectangle, kept clear of Served and not above Top.
QRect PlaceBeside(const QSize& FrameSize, const QRect& Served, int Top, const QRect& Available);
