#pragma once

class QWidget;

// Moves a window so that a w x h area would be centred on the primary screen (its whole geometry, menu
// bar and dock included). Every window calls this from its Open event with its own placement constants.
// Where that would put part of the window, its frame included, outside the screen's available area, the
// window is moved the least needed to lie inside it, its title bar first; it is checked again once it is
// first shown, when the window manager's frame is known.
void PlaceWindow(QWidget *window, int w, int h);
