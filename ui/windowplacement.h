#pragma once

#include <QSize>

#include <functional>

class QWidget;

// What a window does when it is larger than the room the screen leaves it, `room` being the largest size
// whose frame lies wholly on the primary screen's available area: it shows its content in a scroll area
// and takes at most that size, so that everything in it can still be reached.
using FitToRoom = std::function<void(QSize room)>;

// Moves a window so that a w x h area would be centred on the primary screen (its whole geometry, menu
// bar and dock included). Every window calls this from its Open event with its own placement constants.
// Where that would put part of the window, its frame included, outside the screen's available area, the
// window is moved the least needed to lie inside it, its title bar first; a window larger than that area
// is first fitted to it by `fit`, where it has one. Both are checked again once the window is first shown,
// when the window manager's frame is known.
void PlaceWindow(QWidget *window, int w, int h, FitToRoom fit = {});
