#pragma once

class QWidget;

// Moves a window so that a w x h area would be centred on the primary screen (its whole geometry, menu
// bar and dock included). Every window calls this from its Open event with its own placement constants.
void PlaceWindow(QWidget *window, int w, int h);
