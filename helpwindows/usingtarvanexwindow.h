#pragma once

#include "helpwindows/docwindow.h"

// The user guide: text only, and the one resizable documentation window.
class UsingTarvaneXWindow : public DocWindow
{
    Q_OBJECT

public:
    UsingTarvaneXWindow();
};
